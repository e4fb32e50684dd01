// The "FTP Sample" page: a two-pane FTP browser over the window's m_FTP object. It connects,
// lists the remote folder's sub-folders and files, walks the remote folders, and views,
// downloads, uploads and deletes files, keeping the process's current directory as the local
// working folder. Its transfers, listings and log-ins run through the window's TransferInput.
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class frmHTTP;

class FtpSamplePage : public QWidget {
    Q_OBJECT
public:
    explicit FtpSamplePage(frmHTTP& window);

    // The operations of the page's buttons; failures reach the caller (the dispatcher's box).
    void sFtpConnect();
    void sFtpDisconnect();
    void sRefreshRemoteListing();
    void sChangeLocalFolder();
    void sChangeRemoteFolder();
    void sFtpDownload();
    void sFtpUpload();
    void sDeleteRemoteFile();
    // Downloads the selected file into the private temporary folder and opens the copy as a
    // document with the desktop's default program for its type.
    void sViewRemoteFile();

    // Double-clicks: enter a folder (or go up with ".."); show a file's details. Enter on the
    // current folder of lbxFolders enters it as well.
    void lbxFolders_DblClick(QListWidgetItem* item);
    void lbxFiles_DblClick();

    QGroupBox* FrameConnectInfo;
    QLabel* Label2;
    QLineEdit* txtFTPUrl;
    QLabel* Label4;
    QLineEdit* Text2;
    QLabel* Label6;
    QLineEdit* Text3;
    QCheckBox* chkAsync;
    QCheckBox* chkUsePassiveMode;
    QGroupBox* FrameBrowser;
    QLabel* Label7;
    QLineEdit* txtLocalDir;
    QLabel* Label8;
    QLineEdit* txtRemoteDir;
    QLabel* Label9;
    QCheckBox* chkAutoSaveInCurDir;
    QLabel* Label13;
    QCheckBox* chkUploadCurrentDir;
    QLabel* Label11;
    QRadioButton* optBinary;
    QRadioButton* optASCII;
    QLabel* Label10;
    QListWidget* lbxFolders;
    QLabel* Label12;
    QListWidget* lbxFiles;

protected:
    // Enter and Return on lbxFolders.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs transfer on m_FTP so that Esc cancels it (TransferInput).
    void sTransfer(const std::function<void()>& transfer);
    void sFillFolderList();
    void sFillFileList();
    // The text of the selected entry of lbxFiles; empty when none is selected.
    QString fSelectedName() const;
    int fTransferType() const;
    void sApplyErrorSwitch();
    // False when something bears the local name path and the user does not answer Yes to
    // replacing it (No is the default): a remote name such as ".bashrc" may name a file of the
    // local folder, which may be the home folder.
    bool fMayReplace(const QString& path);

    frmHTTP& m_window;
};
