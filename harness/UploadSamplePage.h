// The "Upload Sample" page: sends a local file by POST or PUT through a new m_HTTP object, so
// that the window shows its progress.
#pragma once

#include <QWidget>

class LinkLabel;
class QCheckBox;
class QCursor;
class QGroupBox;
class QLineEdit;
class frmHTTP;

class UploadSamplePage : public QWidget {
    Q_OBJECT
public:
    explicit UploadSamplePage(frmHTTP& window);

    // Gives the help links their custom cursor (start-up).
    void sSetLinkCursors(const QCursor& cursor);
    // Lets the user pick the file; an existing one rewrites the server address to the default
    // address + "/" + its name and enables Upload.
    void sChooseUploadFile();
    // Replaces m_HTTP, connects, opens a PUT or POST request and uploads the file, which Esc
    // cancels. A server that demands a retry (12032) is announced in the message line and the
    // steps go on.
    void sHttpUpload();

    QGroupBox* FrameUploadInfo;
    LinkLabel* Label1_2;
    QLineEdit* txtUploadURL;
    LinkLabel* Label1_3;
    QLineEdit* txtUploadFIleName;
    LinkLabel* Label14;
    QCheckBox* chkUsePUT;
    QGroupBox* FrameServerResponse;
    QLineEdit* txtUploadResponse;

private:
    frmHTTP& m_window;
};
