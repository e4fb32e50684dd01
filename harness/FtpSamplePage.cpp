/*
 * Builds the FTP page and carries out its actions: connecting, browsing folders, and downloading,
 * uploading, deleting and viewing files. The FTP object belongs to the window and is fetched
 * through m_window on each action, so the page itself keeps only widgets. Network listings and
 * file transfers go through sTransfer; afterwards the two lists and the directory boxes are
 * refilled from what the FTP object then holds. Connecting must come first, because it creates the
 * object and enables the buttons that work on a listing. Files are picked by their text in
 * lbxFiles, folders by their row and text in lbxFolders.
 */
#include "FtpSamplePage.h"

#include "ControlLooks.h"
#include "HarnessErrors.h"
#include "LocalFiles.h"
#include "TransferInput.h"
#include "WindowServices.h"
#include "frmFileDetails.h"
#include "frmHTTP.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace {

// Returns the same pointer with its own type, so a widget can be created, named and stored in one
// expression.
template <class T>
T* fNamed(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The two fText overloads are picked by argument type and convert in opposite directions, both
// through UTF-8, so names with non-ASCII characters survive the round trip between Qt and the FTP
// object.
std::string fText(const QString& text)
{
    return text.toStdString();
}

QString fText(const std::string& text)
{
    return QString::fromStdString(text);
}

// An empty box stands for an omitted value.
std::optional<std::string> fOptional(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString());
}

} // namespace

// Each widget gets a Qt parent that deletes it, so the page frees nothing itself. The number given
// to fAddButton is the one sEnableButtons later uses: 9 connect, 10 disconnect, 11 change local
// folder, 12 download, 13 upload, 14 delete, 15 view, 16 refresh, 17 change remote folder.
// Changing a number here means changing it in every handler that enables or disables that button.
FtpSamplePage::FtpSamplePage(frmHTTP& window) : QWidget(&window), m_window(window)
{
    FrameConnectInfo = fNamed(new QGroupBox(QStringLiteral("Connect Info:"), this), "FrameConnectInfo");
    Label2 = fNamed(new QLabel(QStringLiteral("URL:"), FrameConnectInfo), "Label2");
    txtFTPUrl = fNamed(new QLineEdit(window.Defaults().FtpUrl(), FrameConnectInfo), "txtFTPUrl");
    Label4 = fNamed(new QLabel(QStringLiteral("User Name:"), FrameConnectInfo), "Label4");
    Text2 = fNamed(new QLineEdit(QStringLiteral("anonymous"), FrameConnectInfo), "Text2");
    Label6 = fNamed(new QLabel(QStringLiteral("Password:"), FrameConnectInfo), "Label6");
    Text3 = fNamed(new QLineEdit(FrameConnectInfo), "Text3");
    Text3->setEchoMode(QLineEdit::Password);
    QPushButton* connectButton = window.fAddButton(9, QStringLiteral("&Connect"), FrameConnectInfo);
    QPushButton* disconnectButton = window.fAddButton(10, QStringLiteral("&Disconnect"), FrameConnectInfo);
    // Connect and Disconnect are enabled in turn: sFtpConnect and sFtpDisconnect each switch one
    // on and the other off.
    disconnectButton->setEnabled(false);
    chkAsync = fNamed(new QCheckBox(QStringLiteral("Use Asynchronous Mode?"), FrameConnectInfo), "chkAsync");
    chkAsync->setChecked(true);
    chkAsync->setToolTip(QStringLiteral(
        "Has no effect: Skiffline always works synchronously, so every operation runs to its end."));
    chkUsePassiveMode =
        fNamed(new QCheckBox(QStringLiteral("Passive FTP Semantics?"), FrameConnectInfo), "chkUsePassiveMode");
    // Five columns: the URL box spans columns 1 to 3, above the user name, password label and
    // password, and the buttons share column 4. Only the two entry columns, 1 and 3, stretch when
    // the window widens.
    auto* connectInfo = new QGridLayout(FrameConnectInfo);
    connectInfo->setContentsMargins(6, 2, 6, 4);
    connectInfo->setVerticalSpacing(2);
    connectInfo->addWidget(Label2, 0, 0);
    connectInfo->addWidget(txtFTPUrl, 0, 1, 1, 3);
    connectInfo->addWidget(connectButton, 0, 4);
    connectInfo->addWidget(Label4, 1, 0);
    connectInfo->addWidget(Text2, 1, 1);
    connectInfo->addWidget(Label6, 1, 2);
    connectInfo->addWidget(Text3, 1, 3);
    connectInfo->addWidget(disconnectButton, 1, 4);
    connectInfo->addWidget(chkAsync, 2, 1, 1, 2);
    connectInfo->addWidget(chkUsePassiveMode, 2, 3);
    connectInfo->setColumnStretch(1, 1);
    connectInfo->setColumnStretch(3, 1);

    FrameBrowser = fNamed(new QGroupBox(QStringLiteral("Browser:"), this), "FrameBrowser");
    Label7 = fNamed(new QLabel(QStringLiteral("Local Current Directory:"), FrameBrowser), "Label7");
    txtLocalDir = fNamed(new QLineEdit(FrameBrowser), "txtLocalDir");
    // Both directory boxes only display state. The handlers fill them from the process's current
    // directory and from the FTP object, and later build paths from their text, so typing into
    // them must not be possible.
    txtLocalDir->setReadOnly(true);
    ControlLooks::sSetButtonFace(txtLocalDir, true);
    QPushButton* changeLocal = window.fAddButton(11, QStringLiteral("C&hange"), FrameBrowser);
    Label8 = fNamed(new QLabel(QStringLiteral("Remote Current Directory:"), FrameBrowser), "Label8");
    txtRemoteDir = fNamed(new QLineEdit(FrameBrowser), "txtRemoteDir");
    txtRemoteDir->setReadOnly(true);
    ControlLooks::sSetButtonFace(txtRemoteDir, true);
    ControlLooks::sSetTextColour(txtRemoteDir, QColor(128, 0, 0));
    QPushButton* changeRemote = window.fAddButton(17, QStringLiteral("C&hange"), FrameBrowser);
    auto* folders = new QGridLayout;
    folders->setVerticalSpacing(2);
    folders->addWidget(Label7, 0, 0);
    folders->addWidget(txtLocalDir, 0, 1);
    folders->addWidget(changeLocal, 0, 2);
    folders->addWidget(Label8, 1, 0);
    folders->addWidget(txtRemoteDir, 1, 1);
    folders->addWidget(changeRemote, 1, 2);
    folders->setColumnStretch(1, 1);

    Label9 = fNamed(new QLabel(QStringLiteral("Auto Save downloads in current local directory?"), FrameBrowser), "Label9");
    chkAutoSaveInCurDir = fNamed(new QCheckBox(FrameBrowser), "chkAutoSaveInCurDir");
    chkAutoSaveInCurDir->setChecked(true);
    Label13 = fNamed(new QLabel(QStringLiteral("Auto Save uploads in current remote directory?"), FrameBrowser), "Label13");
    chkUploadCurrentDir = fNamed(new QCheckBox(FrameBrowser), "chkUploadCurrentDir");
    chkUploadCurrentDir->setChecked(true);
    // The fixed width makes these long questions wrap instead of pushing the transfer type out of
    // the row.
    for (QLabel* question : {Label9, Label13}) {
        question->setWordWrap(true);
        question->setFixedWidth(150);
    }
    Label11 = fNamed(new QLabel(QStringLiteral("Transfer Type:"), FrameBrowser), "Label11");
    // Radio buttons exclude each other among siblings of one parent, so this frame of their own
    // makes Binary and ASCII a pair.
    auto* transferFrame = fNamed(new QGroupBox(FrameBrowser), "FrameTransferType");
    optBinary = fNamed(new QRadioButton(QStringLiteral("Binary"), transferFrame), "optBinary");
    optASCII = fNamed(new QRadioButton(QStringLiteral("ASCII"), transferFrame), "optASCII");
    optBinary->setChecked(true);
    auto* transfer = new QVBoxLayout(transferFrame);
    transfer->setContentsMargins(4, 0, 4, 0);
    transfer->setSpacing(0);
    transfer->addWidget(optBinary);
    transfer->addWidget(optASCII);
    auto* options = new QHBoxLayout;
    options->addWidget(Label9);
    options->addWidget(chkAutoSaveInCurDir);
    options->addStretch();
    options->addWidget(Label13);
    options->addWidget(chkUploadCurrentDir);
    options->addStretch();
    options->addWidget(Label11);
    options->addWidget(transferFrame);

    Label10 = fNamed(new QLabel(QStringLiteral("Subfolders in the current folder on the server:"), FrameBrowser), "Label10");
    lbxFolders = fNamed(new QListWidget(FrameBrowser), "lbxFolders");
    Label12 = fNamed(new QLabel(QStringLiteral("Files in the current folder on the server:"), FrameBrowser), "Label12");
    lbxFiles = fNamed(new QListWidget(FrameBrowser), "lbxFiles");
    auto* fileButtons = new QVBoxLayout;
    fileButtons->setSpacing(2);
    // The order here is the order on screen from top to bottom; the index is the button's number,
    // which does not follow it.
    const struct {
        int index;
        const char* caption;
    } column[] = {{16, "&Refresh"}, {15, "&View"}, {14, "Dele&te"}, {12, "D&ownload"}, {13, "&Upload"}};
    for (const auto& entry : column) {
        QPushButton* button = window.fAddButton(entry.index, QString::fromLatin1(entry.caption), FrameBrowser);
        // Nothing can be done with a file before there is a listing. Connecting enables refresh
        // and upload (16 and 13); view, delete and download (15, 14 and 12) wait until a file is
        // selected.
        button->setEnabled(false);
        fileButtons->addWidget(button);
    }
    fileButtons->addStretch();
    auto* lists = new QGridLayout;
    lists->setVerticalSpacing(2);
    lists->addWidget(Label10, 0, 0);
    lists->addWidget(Label12, 0, 2);
    lists->addWidget(lbxFolders, 1, 0);
    lists->addLayout(fileButtons, 1, 1);
    lists->addWidget(lbxFiles, 1, 2);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);

    auto* browser = new QVBoxLayout(FrameBrowser);
    browser->setContentsMargins(6, 2, 6, 4);
    browser->setSpacing(2);
    browser->addLayout(folders);
    browser->addLayout(options);
    // The stretch of 1 gives all spare height to the lists, while the rows above keep their
    // natural height.
    browser->addLayout(lists, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    layout->addWidget(FrameConnectInfo);
    layout->addWidget(FrameBrowser, 1);

    // This handler only enables. Switching the three buttons off is left to sFtpDisconnect and
    // lbxFolders_DblClick, so after a plain refresh they can be enabled with no file selected;
    // deleting and viewing therefore test the name again.
    connect(lbxFiles, &QListWidget::itemSelectionChanged, this, [this] {
        if (!lbxFiles->selectedItems().isEmpty())
            m_window.sEnableButtons({15, 14, 12}, true);
    });
    connect(lbxFiles, &QListWidget::itemDoubleClicked, this,
            [this] { m_window.sRun([this] { lbxFiles_DblClick(); }); });
    connect(lbxFolders, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        m_window.sRun([this, item] { lbxFolders_DblClick(item); });
    });
    lbxFolders->installEventFilter(this);
}

// Makes Return and the keypad's Enter open the current folder just as a double click does. It sees
// the list's events because the constructor installed the page as the list's event filter.
// Returning true keeps the list from handling the key as well; everything else, including Enter
// with no current item, goes on to the base class.
bool FtpSamplePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbxFolders && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QListWidgetItem* current = lbxFolders->currentItem();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current) {
            m_window.sRun([this, current] { lbxFolders_DblClick(current); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Callers capture local variables by reference and read the new listing on the next line, so the
// transfer has to be finished by the time this returns. Code that made it run in the background
// would leave those references dangling.
void FtpSamplePage::sTransfer(const std::function<void()>& transfer)
{
    m_window.Transfers().sRun(m_window.FtpObject(), transfer);
}

void FtpSamplePage::sApplyErrorSwitch()
{
    m_window.sApplyErrorSwitch(m_window.FtpObject());
}

// The list keeps Qt's default single selection, so the first selected item is the only one. With
// none selected the result is a null string, which callers detect with isEmpty().
QString FtpSamplePage::fSelectedName() const
{
    const auto selected = lbxFiles->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

int FtpSamplePage::fTransferType() const
{
    return optBinary->isChecked() ? Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY
                                  : Skiffline::SKL_INTERNET_FLAG_TRANSFER_ASCII;
}

// Decides whether a download may write to path, asking the user only when something there would be
// replaced. Only an explicit Yes allows it.
bool FtpSamplePage::fMayReplace(const QString& path)
{
    // A folder of the name is no file to replace: the download fails on it.
    const QFileInfo existing(path);
    // The link test comes first because exists() and isDir() follow links: a link whose target is
    // gone reports that it does not exist, yet something does bear the name. So a free name or a
    // real folder passes without a question, while a regular file or any link leads to one.
    if (!existing.isSymLink() && (!existing.exists() || existing.isDir()))
        return true;
    return m_window.Services().MsgBox(
               &m_window,
               QStringLiteral("The file\r\n%1\r\nalready exists.\r\nDo you want to replace it?").arg(path),
               WindowServices::Icon::Question, QStringLiteral("Please confirm file replacement"),
               WindowServices::Buttons::YesNo) == WindowServices::Answer::Yes;
}

// Row 0 is always "..", even in the root folder, and lbxFolders_DblClick recognises it by that
// position. Sorting the list or adding a row above it would break going up. The other rows hold
// each folder's path, which is passed unchanged to ChangeDirectory.
void FtpSamplePage::sFillFolderList()
{
    lbxFolders->clear();
    lbxFolders->addItem(QStringLiteral(".."));
    for (const auto& folder : *m_window.FtpObject().Folders())
        lbxFolders->addItem(fText(folder->Path()));
}

// The item text is the key by which lbxFiles_DblClick finds the file again in Files(), so it must
// stay the bare name without decoration such as a size.
void FtpSamplePage::sFillFileList()
{
    lbxFiles->clear();
    for (const auto& file : *m_window.FtpObject().Files())
        lbxFiles->addItem(fText(file->Name()));
}

// Starts each connection with a new FTP object. The reference is taken only after sNewFtp, so that
// it names the new object, and the error switch is applied to that object before its first use.
void FtpSamplePage::sFtpConnect()
{
    m_window.sNewFtp();
    Skiffline::FTP& ftp = m_window.FtpObject();
    sApplyErrorSwitch();
    sTransfer([this, &ftp] {
        // Empty user name or password boxes are passed as omitted values, not as empty strings.
        // Connecting and listing the root form one transfer; if an exception leaves it, the lines
        // below are skipped and the lists and buttons stay as they were.
        ftp.Connect(fText(txtFTPUrl->text()), chkUsePassiveMode->isChecked(),
                    fOptional(Text2->text()), fOptional(Text3->text()));
        ftp.EnumerateFolder("/");
    });
    sFillFolderList();
    sFillFileList();
    txtLocalDir->setText(QDir::currentPath());
    txtRemoteDir->setText(fText(ftp.CurrentDirectory()));
    // View, delete and download stay disabled here, since the fresh listing has no selected file
    // yet.
    m_window.sEnableButtons({10, 13, 16}, true);
    m_window.sEnableButtons({9}, false);
}

// The page is cleared only after Disconnect has returned, so an exception from it leaves the
// listing and the buttons in their connected state.
void FtpSamplePage::sFtpDisconnect()
{
    m_window.FtpObject().Disconnect();
    lbxFolders->clear();
    lbxFiles->clear();
    txtRemoteDir->clear();
    txtLocalDir->clear();
    m_window.sEnableButtons({9}, true);
    m_window.sEnableButtons({10, 14, 15, 12, 13, 16}, false);
}

// Lists whatever folder the FTP object now calls current, so callers that change folder must do so
// before calling this. Uploading and deleting also end here, to show the changed contents.
void FtpSamplePage::sRefreshRemoteListing()
{
    Skiffline::FTP& ftp = m_window.FtpObject();
    sApplyErrorSwitch();
    sTransfer([&ftp] { ftp.EnumerateFolder(ftp.CurrentDirectory()); });
    txtRemoteDir->setText(fText(ftp.CurrentDirectory()));
    sFillFolderList();
    sFillFileList();
}

void FtpSamplePage::sChangeLocalFolder()
{
    // The folder dialog is a method of the FTP object, so one is created if needed; the local
    // folder can thus be chosen before any connection exists.
    if (!m_window.HasFtp())
        m_window.sNewFtp();
    Skiffline::FTP& ftp = m_window.FtpObject();
    const QString folder = fText(ftp.FolderDialog(
        m_window.WindowId(), "Please select a new folder to set as the current local folder",
        fText(txtLocalDir->text())));
    sApplyErrorSwitch();
    // An empty result means no folder was chosen, and the current one is kept.
    if (folder.isEmpty())
        return;
    // One file tree here: there is no drive to change first.
    if (!QDir::setCurrent(folder))
        throw HarnessErrors::fPathNotFound(folder);
    // The current directory belongs to the whole process, and sFtpUpload opens its file dialog
    // there. Reading it back shows the folder actually in force, not the text that was chosen.
    txtLocalDir->setText(QDir::currentPath());
}

void FtpSamplePage::sChangeRemoteFolder()
{
    Skiffline::FTP& ftp = m_window.FtpObject();
    sApplyErrorSwitch();
    const QString answer = m_window.Services().InputBox(
        &m_window, QStringLiteral("Please provide the new path for the remote current directory."),
        QStringLiteral("Change Current Directory on server"), QStringLiteral("/"));
    // Cancelling and clearing the box look the same here; both leave the remote folder unchanged.
    if (answer.isEmpty())
        return;
    ftp.ChangeDirectory(fText(answer), false);
    sRefreshRemoteListing();
}

// Saves the selected file either straight into the local folder shown on the page or at a place
// chosen in a dialog. Both ways ask through fMayReplace before the transfer starts.
void FtpSamplePage::sFtpDownload()
{
    Skiffline::FTP& ftp = m_window.FtpObject();
    sApplyErrorSwitch();
    const QString name = fSelectedName();
    // The name comes from the server's listing and is about to become part of a local path, so it
    // is checked before either branch uses it.
    LocalFiles::sCheckLocalName(name);
    if (chkAutoSaveInCurDir->isChecked()) {
        // With "/home/me" in the box and "a.txt" selected this gives "/home/me/a.txt".
        const QString local = txtLocalDir->text() + '/' + name;
        if (fMayReplace(local))
            sTransfer([&ftp, &name, &local] {
                ftp.Download(Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY, fText(name), true,
                             fText(local), 0, {}, "All Files|*.*", {});
            });
        return;
    }
    const QString path = fText(ftp.FileDialog(fText(name), "Please specify a filename and location",
                                              "All Files (*.*)|*.*", {},
                                              fText(txtLocalDir->text() + '/'), false,
                                              m_window.WindowId()));
    // The empty test comes first, so a cancelled dialog neither asks about replacing nor transfers
    // anything.
    if (!path.isEmpty() && fMayReplace(path))
        sTransfer([this, &ftp, &name, &path] {
            ftp.Download(static_cast<Skiffline::sklTransferFlags>(fTransferType()), fText(name),
                         true, fText(path), 0, {}, "All Files|*.*", {});
        });
}

// Works out the remote path first and uploads only if there is one. The listing is refreshed at
// the end even when the user cancelled.
void FtpSamplePage::sFtpUpload()
{
    Skiffline::FTP& ftp = m_window.FtpObject();
    sApplyErrorSwitch();
    const QString file = fText(ftp.FileDialog({}, "Please select a file to upload", "*.*", {},
                                              fText(QDir::currentPath()), true, m_window.WindowId()));
    if (!file.isEmpty()) {
        const QString name = LocalFiles::fExistingFileName(file);
        QString remote;
        if (chkUploadCurrentDir->isChecked()) {
            // In the remote folder "/pub" the local file "/home/me/a.txt" becomes "/pub/a.txt":
            // only the file's own name is carried over.
            remote = fText(ftp.CurrentDirectory()) + '/' + name;
        } else {
            const QString answer = m_window.Services().InputBox(
                &m_window,
                QStringLiteral("Please provide a path where the uploaded file is to be placed on the server.\r\n"
                               "You do not need to include the filename or a slash at the end of the path.\r\n"
                               "The filename will be automatically appended to the path you provide"),
                QStringLiteral("Alternate save location"), QString());
            // An empty answer leaves remote empty, and that is what skips the upload below. An
            // answer of "/in" gives "/in/a.txt".
            if (!answer.isEmpty())
                remote = answer + '/' + name;
        }
        if (!remote.isEmpty()) {
            const bool overWrite = true;
            sTransfer([this, &ftp, &file, &remote, overWrite] {
                ftp.Upload(static_cast<Skiffline::sklTransferFlags>(fTransferType()), fText(file),
                           fText(remote), overWrite, 0, {}, "All Files|*.*", {});
            });
        }
    }
    sRefreshRemoteListing();
}

void FtpSamplePage::sDeleteRemoteFile()
{
    Skiffline::FTP& ftp = m_window.FtpObject();
    sApplyErrorSwitch();
    const QString name = fSelectedName();
    if (name.isEmpty()) {
        m_window.Services().MsgBox(&m_window, QStringLiteral("Please select a file first."),
                                   WindowServices::Icon::Information, QStringLiteral("Nothing to delete"));
        return;
    }
    // The same path is shown in the question and passed to Delete, so the user confirms exactly
    // what is removed.
    const QString path = txtRemoteDir->text() + '/' + name;
    const auto answer = m_window.Services().MsgBox(
        &m_window,
        QStringLiteral("Are you sure you want to delete the selected file, \r\n%1\r\non the server?\r\n"
                       "You will not be able to undelete the file!")
            .arg(path),
        WindowServices::Icon::Question, QStringLiteral("Please confirm file deletion"),
        WindowServices::Buttons::YesNoCancel);
    // No and Cancel are treated alike: nothing is deleted and the listing is not refreshed.
    if (answer != WindowServices::Answer::Yes)
        return;
    ftp.Delete(fText(path));
    sRefreshRemoteListing();
}

// Downloads a copy of the selected file into the temporary folder and opens it with the desktop's
// default program. The steps depend on their order: check the name, remove any earlier copy,
// download, make the copy viewable, open it.
void FtpSamplePage::sViewRemoteFile()
{
    Skiffline::FTP& ftp = m_window.FtpObject();
    sApplyErrorSwitch();
    const QString name = fSelectedName();
    if (name.isEmpty()) {
        m_window.Services().MsgBox(&m_window,
                                   QStringLiteral("Please first select a file that you wish to view."),
                                   WindowServices::Icon::Information, QStringLiteral("No selection made."));
        return;
    }
    // This has to precede building the path, because the path is used to delete a file as well as
    // to write one.
    LocalFiles::sCheckLocalName(name);
    // No separator is added, so fTempFolder must return a path that already ends in one.
    const QString path = LocalFiles::fTempFolder() + name;
    // The copy is always a new file: whatever bears its name (a link planted while the folder
    // was open to others, an earlier copy) is removed rather than written through. The private
    // folder holds no file of the user's, so this asks nothing, unlike a download.
    QFile::remove(path);
    sTransfer([&ftp, &name, &path] {
        ftp.Download(Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY, fText(name), true, fText(path),
                     0, {}, "All Files|*.*", {});
    });
    LocalFiles::sMakeViewable(path);
    // fromLocalFile encodes characters that have a meaning in URLs, so a name such as "a#1.txt"
    // stays whole instead of losing "#1.txt" as a fragment.
    m_window.Services().OpenUrl(QUrl::fromLocalFile(path));
}

// Opens a folder by its row: row 0 goes up one level, any other row enters the path in its text.
// In the root folder ".." changes nothing and the folder is merely listed again. The item is
// destroyed when sFillFolderList clears the list, so its text must be read before that.
void FtpSamplePage::lbxFolders_DblClick(QListWidgetItem* item)
{
    Skiffline::FTP& ftp = m_window.FtpObject();
    if (lbxFolders->row(item) != 0) {
        ftp.ChangeDirectory(fText(item->text()), false);
    } else if (QString::compare(fText(ftp.CurrentDirectory()), QStringLiteral("/"), Qt::CaseInsensitive) != 0) {
        ftp.ChangeDirectory("../", false);
    }
    sTransfer([&ftp] { ftp.EnumerateFolder(ftp.CurrentDirectory()); });
    sFillFolderList();
    sFillFileList();
    txtLocalDir->setText(QDir::currentPath());
    txtRemoteDir->setText(fText(ftp.CurrentDirectory()));
    // The refilled file list has no selection, so the buttons that need one are disabled until a
    // file is picked.
    m_window.sEnableButtons({14, 15, 12}, false);
}

// Shows the details window first and then fills it field by field, so an exception from a lookup
// leaves the window open with the remaining fields unset by this call.
void FtpSamplePage::lbxFiles_DblClick()
{
    frmFileDetails* details = frmFileDetails::Instance();
    details->ShowOver(&m_window);
    const Skiffline::Variant name = fText(fSelectedName());
    // Each call looks the file up anew by name, in the listing the FTP object holds from its last
    // enumeration; nothing here asks the server for a new one.
    const auto file = [this, &name] { return m_window.FtpObject().Files()->Item(name); };
    details->txtName->setText(fText(file()->Name()));
    details->txtTimeAccessed->setText(fText(file()->TimeLastAccessed().ToText()));
    details->txtTimeCreated->setText(fText(file()->TimeCreated().ToText()));
    details->txtTimeLastWritten->setText(fText(file()->TimeLastWritten().ToText()));
    details->txtSize->setText(QString::number(file()->Size()));
    details->txtAttributes->setText(fText(file()->AttributesString()));
}
