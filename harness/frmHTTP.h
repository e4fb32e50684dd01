// The main window of Skifftest, "HTTP Sample": four scenario pages in a tab control, and
// around them the error switch, the message line, the exit button and the contact link. It
// owns the window's HTTP and FTP objects, receives their progress, dispatches the eighteen
// buttons of the cmdButtons group by index and shows the common error box. While a transfer
// runs, the Esc key cancels it (TransferInput) and the message line says so. The window has
// its design size where the screen has room for it, else the room there is, and scrolls.
#pragma once

#include "DefaultAddresses.h"

#include <Skiffline/Error.h>
#include <Skiffline/FTP.h>
#include <Skiffline/HTTP.h>

#include <QElapsedTimer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class FtpSamplePage;
class HttpSamplePage;
class LinkLabel;
class PostSamplePage;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TransferInput;
class UploadSamplePage;
class WindowServices;

class frmHTTP : public QWidget, private Skiffline::HTTPEvents, private Skiffline::FTPEvents {
    Q_OBJECT
public:
    // Builds the window and runs its start-up. services shows its boxes and opens addresses.
    frmHTTP(const DefaultAddresses& defaults, std::shared_ptr<WindowServices> services);
    // Stops and releases both objects, as the close does.
    ~frmHTTP() override;

    // The window's HTTP object (m_HTTP).
    Skiffline::HTTP& HttpObject();
    // Calls Disconnect on m_HTTP, if there is one, and releases it.
    void sDisconnectAndReleaseHttp();
    // Puts a new HTTP object, whose progress this window shows, into m_HTTP.
    void sNewHttp();
    // The number of the object in m_HTTP: 1 for the first, one more for each new one.
    int HttpSerial() const { return m_httpSerial; }
    // The window's FTP object (m_FTP); raises Error 91 when there is none yet.
    Skiffline::FTP& FtpObject();
    bool HasFtp() const { return static_cast<bool>(m_FTP); }
    // Calls InternetStop on m_FTP, if there is one, and puts a new FTP object into it.
    void sNewFtp();

    // Whether "Raise WinInet Errors?" is checked, and that value set on an object.
    bool RaiseErrors() const;
    void sApplyErrorSwitch(Skiffline::HTTP& http) const;
    void sApplyErrorSwitch(Skiffline::FTP& ftp) const;

    // Replaces the text of the message line.
    void sSetMessage(const QString& text);
    // The error box: "Error: " + number + CR LF + description, critical icon, titled with the
    // error's source.
    void sShowErrorBox(const Skiffline::Error& error);
    // Runs operation and shows the error box for any failure in it; a transfer that the user
    // cancelled is no failure: the message line says it was cancelled.
    void sRun(const std::function<void()>& operation);
    // What runs the window's transfers, so that Esc cancels them; the progress and status
    // handlers of the objects that run must call its sPump.
    TransferInput& Transfers() { return *m_transfers; }

    // Member index of the cmdButtons group (nullptr for index 5, which has no button).
    QPushButton* Button(int index) const;
    // Makes member index of the cmdButtons group, captioned caption, on parent.
    QPushButton* fAddButton(int index, const QString& caption, QWidget* parent);
    void sEnableButtons(std::initializer_list<int> indexes, bool enabled);

    // The window id that the library's dialogs take as their owner.
    std::int32_t WindowId();
    WindowServices& Services() { return *m_services; }
    const DefaultAddresses& Defaults() const { return m_defaults; }

    // The click handler of the cmdButtons group: empties the message line, then runs the
    // operation of index.
    void cmdButtons_Click(int index);

    // The view of the window's controls, which scrolls them when the window is smaller than
    // its design size.
    QScrollArea* Controls() const;
    // The window's size: its design size, or what the available part of its screen holds
    // (frame included); an open window is moved to lie on that part whole.
    void sFitToScreen();

    QLabel* Label15;
    QCheckBox* chkRaiseInetErrors;
    QTabWidget* SSTab1;
    QPlainTextEdit* txtErrMsg;
    LinkLabel* lblContact;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void sShutdown();
    // m_HTTP_FileProgress and m_FTP_FileProgress: "File transfer " + Factor + "% done.", the
    // window repainted, and the input that waits read (an Esc cancels the transfer).
    void FileProgress(float Factor) override;
    // m_HTTP_StatusChanged: the input that waits is read.
    void StatusChanged(const std::string& Status) override;

    static constexpr QSize kDesignSize{548, 430};

    DefaultAddresses m_defaults;
    std::shared_ptr<WindowServices> m_services;
    std::unique_ptr<Skiffline::HTTP> m_HTTP;
    int m_httpSerial = 0;
    std::unique_ptr<Skiffline::FTP> m_FTP;
    // Started when the progress display last painted the whole window; the interval in ms.
    QElapsedTimer m_windowPainted;
    static constexpr qint64 kWindowPaintInterval = 200;
    QScrollArea* m_controls;
    // Whether a change of the window's screen fits the window again.
    bool m_fitsItsScreen = false;
    QButtonGroup* cmdButtons;
    TransferInput* m_transfers;
    HttpSamplePage* m_httpPage;
    PostSamplePage* m_postPage;
    UploadSamplePage* m_uploadPage;
    FtpSamplePage* m_ftpPage;
};
