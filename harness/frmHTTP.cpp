/*
 * Builds the main window and links its controls to the scenario pages and the library objects. A
 * button click goes through cmdButtons_Click and sRun to an operation of a page, which can reach
 * the HTTP and FTP objects through this window. While the library works, its events come back to
 * FileProgress and StatusChanged, which update the display and let waiting input be read. The
 * constructor ends with Form_Load, as that needs the pages and controls in place. Closing and
 * destruction both go through sShutdown, since the library objects hold this window as their event
 * sink.
 */
#include "frmHTTP.h"

#include "ControlLooks.h"
#include "FtpSamplePage.h"
#include "HarnessErrors.h"
#include "HttpSamplePage.h"
#include "LinkLabel.h"
#include "MessageTexts.h"
#include "PostSamplePage.h"
#include "TransferInput.h"
#include "UploadSamplePage.h"
#include "WindowServices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

frmHTTP::frmHTTP(const DefaultAddresses& defaults, std::shared_ptr<WindowServices> services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      m_defaults(defaults), m_services(std::move(services)), cmdButtons(new QButtonGroup(this)),
      m_transfers(new TransferInput(this))
{
    setObjectName(QStringLiteral("frmHTTP"));
    setWindowTitle(QStringLiteral("HTTP Sample"));
    setFont(ControlLooks::fSansFont(8.25));
    // The message and input boxes, and the library's file and folder dialogs, are windows of
    // their own, which take the program's font and not that of the window they open over.
    QApplication::setFont(font());
    // The group serves to number the buttons, so none of them may change the checked state of
    // another.
    cmdButtons->setExclusive(false);
    connect(cmdButtons, &QButtonGroup::idClicked, this, &frmHTTP::cmdButtons_Click);

    Label15 = new QLabel(QStringLiteral("Skiffline: HTTP and FTP Tester"), this);
    Label15->setObjectName(QStringLiteral("Label15"));
    Label15->setFont(ControlLooks::fSerifFont(12, true));
    QPalette titlePalette = Label15->palette();
    titlePalette.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
    Label15->setPalette(titlePalette);

    chkRaiseInetErrors = new QCheckBox(QStringLiteral("Raise WinInet Errors?"), this);
    chkRaiseInetErrors->setObjectName(QStringLiteral("chkRaiseInetErrors"));
    // Checked before Form_Load runs, which copies this state into the first HTTP object.
    chkRaiseInetErrors->setChecked(true);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // The pages get a window that is still being built: the button group, the services and the
    // controls above exist, but lblContact and txtErrMsg are not set yet and HttpObject would
    // throw. A page's constructor must not use these.
    m_httpPage = new HttpSamplePage(*this);
    m_postPage = new PostSamplePage(*this);
    m_uploadPage = new UploadSamplePage(*this);
    m_ftpPage = new FtpSamplePage(*this);
    SSTab1->addTab(m_httpPage, QStringLiteral("HTTP Sample"));
    SSTab1->addTab(m_postPage, QStringLiteral("POST Sample"));
    SSTab1->addTab(m_uploadPage, QStringLiteral("Upload Sample"));
    SSTab1->addTab(m_ftpPage, QStringLiteral("FTP Sample"));
    SSTab1->setCurrentIndex(3);

    lblContact = new LinkLabel(m_defaults.ContactName(), this);
    lblContact->setObjectName(QStringLiteral("lblContact"));
    lblContact->setToolTip(QStringLiteral("Launch internet browser with this link"));
    ControlLooks::sMakeLink(lblContact);
    lblContact->setCursor(Qt::ArrowCursor); // the hand comes with start-up
    connect(lblContact, &LinkLabel::clicked, this,
            [this] { m_services->OpenUrl(QUrl(m_defaults.ContactUrl())); });

    txtErrMsg = new QPlainTextEdit(this);
    txtErrMsg->setObjectName(QStringLiteral("txtErrMsg"));
    txtErrMsg->setReadOnly(true);
    txtErrMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Room for two lines of text plus 10 pixels for the borders: a line spacing of 14 gives a
    // height of 38.
    txtErrMsg->setFixedHeight(2 * txtErrMsg->fontMetrics().lineSpacing() + 10);
    ControlLooks::sSetButtonFace(txtErrMsg, true);
    ControlLooks::sSetTextColour(txtErrMsg, QColor(255, 0, 0));

    QPushButton* exitButton = fAddButton(6, QStringLiteral("E&xit"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(Label15);
    top->addStretch();
    top->addWidget(chkRaiseInetErrors);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblContact);
    bottom->addWidget(txtErrMsg, 1);
    bottom->addWidget(exitButton);
    // The window's controls at their design size, in a view that scrolls them where the
    // screen has less room (a small screen, a large scale factor).
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("frmHTTPControls"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(SSTab1, 1);
    layout->addLayout(bottom);
    content->setFixedSize(kDesignSize);
    m_controls = new QScrollArea(this);
    m_controls->setObjectName(QStringLiteral("scrControls"));
    m_controls->setFrameShape(QFrame::NoFrame);
    m_controls->setWidget(content);
    // The window's own face shows through (the view and its widget would fill it in), and the
    // window's paint covers all of it.
    m_controls->viewport()->setAutoFillBackground(false);
    // This must follow setWidget, which turns the widget's background filling on.
    content->setAutoFillBackground(false);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_controls);
    // The window is still hidden, so this sets its size and no position; showEvent repeats it once
    // the frame is known.
    sFitToScreen();

    Form_Load();
}

frmHTTP::~frmHTTP()
{
    // Done in the body, while the controls still exist for an event that arrives during the stop.
    // After a close both pointers are already null and this does nothing.
    sShutdown();
}

void frmHTTP::sFitToScreen()
{
    // Starting from the design size each time lets a window that was shrunk for a small screen
    // grow again on a larger one.
    QSize size = kDesignSize;
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        const QRect inner = geometry();
        const QRect outer = frameGeometry();
        const QMargins frameMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
        // Width and height are limited separately. With a room of 1024 by 400 and frame margins of
        // 4, 30, 4 and 4, 1016 by 366 is left, so the window becomes 548 by 366 and scrolls
        // vertically.
        size = size.boundedTo(room.size().shrunkBy(frameMargins));
        // Kept whole on its screen (a window moved to a smaller one is moved into it too); one
        // that lies whole on it stays where the window manager or the user put it.
        QRect placed(outer.topLeft(), size.grownBy(frameMargins));
        if (isVisible() && !room.contains(placed)) {
            // The last left edge that fits is right - width + 1: in a room of 0 to 1023 a framed
            // width of 556 moves a window at 600 back to 468.
            placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() - placed.width() + 1)));
            placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() - placed.height() + 1)));
            move(placed.topLeft());
        }
    }
    setFixedSize(size);
}

QScrollArea* frmHTTP::Controls() const
{
    return m_controls;
}

void frmHTTP::showEvent(QShowEvent* event)
{
    // The screen and the frame are known now; a change of screen (or of its scale) fits again.
    if (!m_fitsItsScreen && windowHandle()) {
        m_fitsItsScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { sFitToScreen(); });
    }
    sFitToScreen();
    QWidget::showEvent(event);
}

void frmHTTP::Form_Load()
{
    // A failure in any step shows the error box and skips the steps after it, but the window
    // itself stays. An object already made by sNewHttp stays in m_HTTP too.
    sRun([this] {
        sNewHttp();
        const Skiffline::sklInternetOpenFlags accessType = Skiffline::SKL_INTERNET_OPEN_TYPE_PRECONFIG;
        const std::string proxyName;
        const std::string proxyBypass;
        const std::int32_t flags = 0;
        m_HTTP->InternetStart(accessType, proxyName, proxyBypass, flags);
        // Set after InternetStart, so the start itself runs with the object's own setting.
        sApplyErrorSwitch(*m_HTTP);
        m_httpPage->sFillQueryOptions();
        // The search is recursive and covers the boxes of all four pages, so it has to come after
        // they are built.
        for (QLineEdit* box : findChildren<QLineEdit*>())
            ControlLooks::sSoftenTextboxStyle(box);
        for (QPlainTextEdit* box : findChildren<QPlainTextEdit*>())
            ControlLooks::sSoftenTextboxStyle(box);
        m_httpPage->sLockQueryOptionsText();
        // At first just Start (1) can be used of the HTTP and upload operations; the FTP buttons
        // and the file chooser (8) are not touched here.
        sEnableButtons({1}, true);
        sEnableButtons({0, 3, 4, 7, 2}, false);
        const QCursor hand = ControlLooks::fHandCursor();
        lblContact->setCursor(hand);
        m_uploadPage->sSetLinkCursors(hand);
        m_postPage->sSetLinkCursors(hand);
        m_ftpPage->txtLocalDir->setText(QDir::currentPath());
        m_httpPage->sLoadLevelDescriptions();
        m_httpPage->lblWininetVersion->setText(QString::fromStdString(m_HTTP->WinInetVersion()));
    });
}

Skiffline::HTTP& frmHTTP::HttpObject()
{
    // Null after sDisconnectAndReleaseHttp or sShutdown, until sNewHttp is called; the throw
    // reaches the user as an error box when the caller runs under sRun.
    if (!m_HTTP)
        throw HarnessErrors::fObjectNotSet();
    return *m_HTTP;
}

void frmHTTP::sDisconnectAndReleaseHttp()
{
    if (m_HTTP) {
        // If Disconnect throws, the release is skipped and the object stays in m_HTTP.
        m_HTTP->Disconnect();
        m_HTTP.reset();
    }
}

void frmHTTP::sNewHttp()
{
    // The new object is complete before it replaces the old one, so a constructor that throws
    // leaves m_HTTP and the serial number as they were.
    m_HTTP = std::make_unique<Skiffline::HTTP>();
    m_HTTP->SetEventSink(static_cast<Skiffline::HTTPEvents*>(this));
    ++m_httpSerial;
}

Skiffline::FTP& frmHTTP::FtpObject()
{
    if (!m_FTP)
        throw HarnessErrors::fObjectNotSet();
    return *m_FTP;
}

void frmHTTP::sNewFtp()
{
    if (m_FTP)
        m_FTP->InternetStop();
    m_FTP = std::make_unique<Skiffline::FTP>();
    m_FTP->SetEventSink(static_cast<Skiffline::FTPEvents*>(this));
}

bool frmHTTP::RaiseErrors() const
{
    return chkRaiseInetErrors->isChecked();
}

void frmHTTP::sApplyErrorSwitch(Skiffline::HTTP& http) const
{
    http.RaiseInternetAPIErrors(RaiseErrors());
}

void frmHTTP::sApplyErrorSwitch(Skiffline::FTP& ftp) const
{
    ftp.RaiseInternetAPIErrors(RaiseErrors());
}

void frmHTTP::sSetMessage(const QString& text)
{
    txtErrMsg->setPlainText(text);
}

void frmHTTP::sShowErrorBox(const Skiffline::Error& error)
{
    m_services->MsgBox(this, MessageTexts::fErrorBoxText(error), WindowServices::Icon::Critical,
                       QString::fromStdString(error.Source()));
}

void frmHTTP::sRun(const std::function<void()>& operation)
{
    // Handlers are tried in order, so a Skiffline::Error keeps its own number and source, while
    // other standard exceptions are wrapped as an internal error. Anything thrown that is neither
    // type passes through to the caller.
    try {
        operation();
    } catch (const Skiffline::Error& error) {
        if (MessageTexts::fIsCancel(error))
            sSetMessage(MessageTexts::fCancelledText());
        else
            sShowErrorBox(error);
    } catch (const std::exception& error) {
        sShowErrorBox(HarnessErrors::fInternalError(error.what()));
    }
}

QPushButton* frmHTTP::Button(int index) const
{
    return qobject_cast<QPushButton*>(cmdButtons->button(index));
}

QPushButton* frmHTTP::fAddButton(int index, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("cmdButtons_%1").arg(index));
    // The index is both the id that cmdButtons_Click switches on and the end of the object name: 4
    // gives "cmdButtons_4" and runs sSaveToDisk.
    cmdButtons->addButton(button, index);
    return button;
}

void frmHTTP::sEnableButtons(std::initializer_list<int> indexes, bool enabled)
{
    for (int index : indexes)
        Button(index)->setEnabled(enabled);
}

std::int32_t frmHTTP::WindowId()
{
    // winId() creates the native window if there is none yet; the id is narrowed to the 32 bits
    // that the caller gets.
    return static_cast<std::int32_t>(winId());
}

void frmHTTP::cmdButtons_Click(int index)
{
    // Cleared before the operation, so that a message it sets remains to be read.
    txtErrMsg->clear();
    sRun([this, index] {
        switch (index) {
        case 0: m_httpPage->cbxQueryOptions_Click(); break;
        case 1: m_httpPage->sHttpStart(); break;
        case 2: m_httpPage->sHttpEnd(); break;
        case 3: m_httpPage->sGetHtml(); break;
        case 4: m_httpPage->sSaveToDisk(); break;
        case 6: close(); break;
        case 7: m_uploadPage->sHttpUpload(); break;
        case 8: m_uploadPage->sChooseUploadFile(); break;
        case 9: m_ftpPage->sFtpConnect(); break;
        case 10: m_ftpPage->sFtpDisconnect(); break;
        case 11: m_ftpPage->sChangeLocalFolder(); break;
        case 12: m_ftpPage->sFtpDownload(); break;
        case 13: m_ftpPage->sFtpUpload(); break;
        case 14: m_ftpPage->sDeleteRemoteFile(); break;
        case 15: m_ftpPage->sViewRemoteFile(); break;
        case 16: m_ftpPage->sRefreshRemoteListing(); break;
        case 17: m_ftpPage->sChangeRemoteFolder(); break;
        default: break;
        }
    });
}

void frmHTTP::FileProgress(float Factor)
{
    txtErrMsg->setPlainText(MessageTexts::fProgressText(Factor));
    // The library's call holds the event loop until the transfer ends: what a dialog closed
    // just before it (the save dialog, a question) covered would stay unpainted until then.
    // So paint: the whole window at the first event and a few times a second after, the
    // message line at every event (a whole window takes some milliseconds, and a large file
    // brings many thousand events). Of the input, only Esc is taken, to cancel.
    if (!m_windowPainted.isValid() || m_windowPainted.elapsed() >= kWindowPaintInterval) {
        repaint();
        m_windowPainted.start();
    } else {
        txtErrMsg->repaint();
    }
    m_transfers->sPump();
}

void frmHTTP::StatusChanged(const std::string&)
{
    // The text is not used; the event is a further chance to read a waiting Esc when no progress
    // arrives.
    m_transfers->sPump();
}

void frmHTTP::closeEvent(QCloseEvent* event)
{
    sShutdown();
    event->accept();
}

void frmHTTP::sShutdown()
{
    // Called from the destructor, where an escaping exception would end the program, so failures
    // are dropped. Each object has its own try, so a failed HTTP stop does not keep the FTP object
    // from being stopped, and each reset stands outside it, so the object is released either way.
    // A second call finds null pointers and does nothing.
    try {
        if (m_HTTP)
            m_HTTP->InternetStop();
    } catch (...) {
    }
    m_HTTP.reset();
    try {
        if (m_FTP)
            m_FTP->InternetStop();
    } catch (...) {
    }
    m_FTP.reset();
}
