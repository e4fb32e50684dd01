/*
 * Sends the arguments to the address as a POST and shows the reply. Each click works on an HTTP
 * object of its own, so the request opened on the HTTP page is not disturbed. cmdPost_Click
 * creates the object, runs sPost through the window's TransferInput, puts a failure on the message
 * line and then shuts the object down. From the window the page takes the default texts, the error
 * switch and the message line.
 */
#include "PostSamplePage.h"

#include "ControlLooks.h"
#include "HarnessErrors.h"
#include "LinkLabel.h"
#include "MessageTexts.h"
#include "TransferInput.h"
#include "frmHTTP.h"
#include "modMain.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

PostSamplePage::PostSamplePage(frmHTTP& window) : QWidget(&window), m_window(window)
{
    FramePostInfo = new QGroupBox(QStringLiteral("POST Information:"), this);
    lblURL_0 = new LinkLabel(QStringLiteral("URL:"), FramePostInfo);
    lblURL_0->setObjectName(QStringLiteral("lblURL_0"));
    txtPostURL = new QLineEdit(window.Defaults().PostUrl(), FramePostInfo);
    txtPostURL->setObjectName(QStringLiteral("txtPostURL"));
    lblURL_1 = new LinkLabel(QStringLiteral("Arguments:"), FramePostInfo);
    lblURL_1->setObjectName(QStringLiteral("lblURL_1"));
    txtArgs = new QLineEdit(window.Defaults().PostArguments(), FramePostInfo);
    txtArgs->setObjectName(QStringLiteral("txtArgs"));
    cmdPost = new QPushButton(QStringLiteral("P&ost"), FramePostInfo);
    cmdPost->setObjectName(QStringLiteral("cmdPost"));
    for (LinkLabel* link : {lblURL_0, lblURL_1}) {
        ControlLooks::sMakeLink(link);
        link->setCursor(Qt::ArrowCursor); // the hand comes with start-up
    }
    auto* info = new QGridLayout(FramePostInfo);
    info->setContentsMargins(6, 2, 6, 4);
    info->addWidget(lblURL_0, 0, 0);
    info->addWidget(txtPostURL, 0, 1, 1, 2);
    info->addWidget(lblURL_1, 1, 0);
    info->addWidget(txtArgs, 1, 1);
    info->addWidget(cmdPost, 1, 2);
    info->setColumnStretch(1, 1);

    FramePostResults = new QGroupBox(QStringLiteral("POST Results:"), this);
    txtPostResults = new QPlainTextEdit(FramePostResults);
    txtPostResults->setObjectName(QStringLiteral("txtPostResults"));
    txtPostResults->setReadOnly(true);
    txtPostResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtPostResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtPostResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ControlLooks::sSetButtonFace(txtPostResults, true);
    auto* results = new QVBoxLayout(FramePostResults);
    results->setContentsMargins(6, 2, 6, 4);
    results->addWidget(txtPostResults);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(FramePostInfo);
    // The stretch gives spare height to the results; the input frame keeps its natural height.
    layout->addWidget(FramePostResults, 1);

    connect(cmdPost, &QPushButton::clicked, this, &PostSamplePage::cmdPost_Click);
    connect(lblURL_0, &LinkLabel::clicked, this,
            [] { modMain::sShowHelpPopup(104, QStringLiteral("Post -> URL")); });
    connect(lblURL_1, &LinkLabel::clicked, this,
            [] { modMain::sShowHelpPopup(105, QStringLiteral("Post -> Arguments")); });
}

// Replaces the arrow that the constructor sets, on both links together.
void PostSamplePage::sSetLinkCursors(const QCursor& cursor)
{
    lblURL_0->setCursor(cursor);
    lblURL_1->setCursor(cursor);
}

// Connected straight to the button's signal, and exceptions must not travel through Qt's signal
// delivery, so library and standard exceptions end here as text on the message line.
void PostSamplePage::cmdPost_Click()
{
    auto post = std::make_unique<Skiffline::HTTP>();
    // Its progress is not shown; its events only let Esc through.
    post->SetEventSink(&m_window.Transfers());
    // A cancel arrives as an exception too, but gets a neutral text instead of an error. Library
    // errors are caught first to keep their own number; other standard exceptions are wrapped as
    // error 51.
    try {
        m_window.Transfers().sRun(*post, [this, &post] { sPost(*post); });
    } catch (const Skiffline::Error& error) {
        m_window.sSetMessage(MessageTexts::fIsCancel(error) ? MessageTexts::fCancelledText()
                                                            : MessageTexts::fErrorLine(error));
    } catch (const std::exception& error) {
        m_window.sSetMessage(MessageTexts::fErrorLine(HarnessErrors::fInternalError(error.what())));
    }
    // Runs after success and failure alike, even when sPost stopped before connecting. The two
    // calls have separate traps, so a failing Disconnect does not skip InternetStop; their errors
    // are dropped because the outcome of the post is already on view.
    try {
        post->Disconnect();
    } catch (...) {
    }
    try {
        post->InternetStop();
    } catch (...) {
    }
}

// The calls build on each other: the session, the connection, the request, its headers, the
// sending, and only then the reading of the reply. An exception at any point skips the rest and
// leaves the clean-up to cmdPost_Click.
void PostSamplePage::sPost(Skiffline::HTTP& post)
{
    const Skiffline::sklInternetOpenFlags accessType = Skiffline::SKL_INTERNET_OPEN_TYPE_PRECONFIG;
    const std::string proxyName;
    const std::string proxyBypass;
    const std::int32_t flags = 0;
    post.InternetStart(accessType, proxyName, proxyBypass, flags);
    post.Connect(txtPostURL->text().toStdString());
    // Takes effect from OpenRequest on; InternetStart and Connect have already run with the new
    // object's own setting.
    post.RaiseInternetAPIErrors(m_window.RaiseErrors());
    post.OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_POST, 0);
    const std::string headers = post.HTTPPostHeaders();
    const bool added = post.AddHeaders(headers, Skiffline::SKL_HTTP_ADDREQ_FLAG_ADD);
    // Nothing is sent unless the headers were added; otherwise the box is emptied, so an older
    // reply is not taken for this one.
    if (added) {
        // The arguments go out as typed, with no encoding applied here. The reply is read only
        // after SendRequest has returned true.
        if (post.SendRequest(txtArgs->text().toStdString()))
            txtPostResults->setPlainText(QString::fromStdString(post.HTML()));
    } else {
        txtPostResults->clear();
    }
}
