/*
 * Builds the upload form and runs its two actions, choosing a file and sending it. Choosing fills
 * in the file name and the address and switches button 7, Upload, on or off; sending then reads
 * both boxes and the PUT check box afresh, so edits made by hand in between count. The HTTP
 * object, the message line and the buttons belong to the window, and the page reaches them through
 * m_window. The transfer itself runs inside the window's TransferInput, which keeps other user
 * input away from the page until it ends.
 */
#include "UploadSamplePage.h"

#include "ControlLooks.h"
#include "LinkLabel.h"
#include "LocalFiles.h"
#include "TransferInput.h"
#include "frmHTTP.h"
#include "modMain.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

// The window is both parent and service: its Defaults and fAddButton are used right here, so they
// must be ready before the page is created.
UploadSamplePage::UploadSamplePage(frmHTTP& window) : QWidget(&window), m_window(window)
{
    // The "Upload Info:" frame sits in a borderless container.
    auto* container = new QWidget(this);
    FrameUploadInfo = new QGroupBox(QStringLiteral("Upload Info:"), container);
    Label1_2 = new LinkLabel(QStringLiteral("Server:"), FrameUploadInfo);
    Label1_2->setObjectName(QStringLiteral("Label1_2"));
    txtUploadURL = new QLineEdit(window.Defaults().UploadUrl(), FrameUploadInfo);
    txtUploadURL->setObjectName(QStringLiteral("txtUploadURL"));
    Label1_3 = new LinkLabel(QStringLiteral("Local File to upload:"), FrameUploadInfo);
    Label1_3->setObjectName(QStringLiteral("Label1_3"));
    Label1_3->setWordWrap(true);
    // With the fixed width the long caption wraps onto further lines instead of widening the label
    // column for all rows.
    Label1_3->setFixedWidth(80);
    txtUploadFIleName = new QLineEdit(FrameUploadInfo);
    txtUploadFIleName->setObjectName(QStringLiteral("txtUploadFIleName"));
    QPushButton* choose = window.fAddButton(8, QStringLiteral("Choose &File"), FrameUploadInfo);
    Label14 = new LinkLabel(QStringLiteral("Use \"PUT\":"), FrameUploadInfo);
    Label14->setObjectName(QStringLiteral("Label14"));
    chkUsePUT = new QCheckBox(FrameUploadInfo);
    chkUsePUT->setObjectName(QStringLiteral("chkUsePUT"));
    QPushButton* upload = window.fAddButton(7, QStringLiteral("&Upload"), FrameUploadInfo);
    // Stays off until sChooseUploadFile finds an existing file and enables button 7.
    upload->setEnabled(false);
    for (LinkLabel* link : {Label1_2, Label1_3, Label14}) {
        ControlLooks::sMakeLink(link);
        link->setCursor(Qt::ArrowCursor); // the hand comes with start-up
    }
    auto* info = new QGridLayout(FrameUploadInfo);
    info->setContentsMargins(6, 2, 6, 4);
    info->addWidget(Label1_2, 0, 0);
    info->addWidget(txtUploadURL, 0, 1, 1, 4);
    info->addWidget(Label1_3, 1, 0);
    info->addWidget(txtUploadFIleName, 1, 1, 1, 3);
    info->addWidget(choose, 1, 4);
    info->addWidget(Label14, 2, 0);
    info->addWidget(chkUsePUT, 2, 1);
    info->addWidget(upload, 2, 4);
    // Column 2 takes the spare width; both text boxes span it, so they grow while the buttons keep
    // their size.
    info->setColumnStretch(2, 1);
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(FrameUploadInfo);

    FrameServerResponse = new QGroupBox(QStringLiteral("Server Response:"), this);
    txtUploadResponse = new QLineEdit(FrameServerResponse);
    txtUploadResponse->setObjectName(QStringLiteral("txtUploadResponse"));
    txtUploadResponse->setReadOnly(true);
    ControlLooks::sSetButtonFace(txtUploadResponse, true);
    auto* response = new QVBoxLayout(FrameServerResponse);
    response->setContentsMargins(6, 2, 6, 4);
    response->addWidget(txtUploadResponse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(container);
    layout->addWidget(FrameServerResponse);
    layout->addStretch();

    // The help links are the only clicks connected here; the page does not connect its two buttons
    // itself.
    connect(Label14, &LinkLabel::clicked, this,
            [] { modMain::sShowHelpPopup(101, QStringLiteral("Verbs --> Put")); });
    connect(Label1_2, &LinkLabel::clicked, this,
            [] { modMain::sShowHelpPopup(102, QStringLiteral("Upload -> Server")); });
    connect(Label1_3, &LinkLabel::clicked, this, [] {
        modMain::sShowHelpPopup(103, QStringLiteral("Upload -> Local File to upload"));
    });
}

void UploadSamplePage::sSetLinkCursors(const QCursor& cursor)
{
    for (LinkLabel* link : {Label14, Label1_3, Label1_2})
        link->setCursor(cursor);
}

void UploadSamplePage::sChooseUploadFile()
{
    Skiffline::HTTP& http = m_window.HttpObject();
    m_window.sApplyErrorSwitch(http);
    m_window.sSetMessage({});
    // The box takes the dialog's answer as it is, so an empty answer clears an earlier name.
    txtUploadFIleName->setText(QString::fromStdString(
        http.FileDialog({}, "Please select a file to upload", {}, {}, {}, true, m_window.WindowId())));
    // With no name there is nothing to check: the address and the state of Upload stay as they
    // are, and no message appears.
    if (txtUploadFIleName->text().isEmpty())
        return;
    const QString name = LocalFiles::fExistingFileName(txtUploadFIleName->text());
    if (!name.isEmpty()) {
        // Built from the default address, not from the box, so a second choice replaces the first
        // name: a.txt and then b.txt gives default/b.txt, not default/a.txt/b.txt. An address
        // typed by hand is overwritten.
        txtUploadURL->setText(m_window.Defaults().UploadUrl() + '/' + name);
        m_window.sEnableButtons({7}, true);
    } else {
        m_window.sEnableButtons({7}, false);
        m_window.sSetMessage(QStringLiteral("No file specified."));
    }
}

void UploadSamplePage::sHttpUpload()
{
    // Runs one step; a demanded retry is announced and the next step runs.
    const auto step = [this](const std::function<void()>& work) {
        try {
            work();
        } catch (const Skiffline::Error& error) {
            // Only this error is absorbed. Any other one goes on to the caller, and the steps
            // after it do not run.
            if (error.Number() != Skiffline::SKL_ERROR_INTERNET_FORCE_RETRY)
                throw;
            m_window.sSetMessage(QStringLiteral("Server mandated an upload retry. Retrying..."));
        }
    };
    // The steps capture this local by reference, which holds because step calls its work at once
    // and keeps nothing.
    const std::string fileName = txtUploadFIleName->text().toStdString();
    step([this] { m_window.sDisconnectAndReleaseHttp(); });
    step([this] { m_window.sNewHttp(); });
    step([this] { m_window.sApplyErrorSwitch(m_window.HttpObject()); });
    // HttpObject is asked again in each step because sNewHttp has put a new object in place; a
    // reference taken before that would not mean this one.
    step([this] { m_window.HttpObject().Connect(txtUploadURL->text().toStdString()); });
    if (chkUsePUT->isChecked()) {
        step([this] {
            m_window.HttpObject().OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_PUT,
                                              Skiffline::SKL_INTERNET_FLAG_KEEP_CONNECTION);
        });
        step([this, &fileName] {
            Skiffline::HTTP& http = m_window.HttpObject();
            // sRun lets Upload's errors through, so they still reach the catch in step.
            m_window.Transfers().sRun(http, [&http, &fileName] {
                http.Upload(fileName, false, {}, 0, "All Files|*.*", {});
            });
        });
    } else {
        step([this] {
            m_window.HttpObject().OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_POST,
                                              Skiffline::SKL_INTERNET_FLAG_NO_CACHE_WRITE |
                                                  Skiffline::SKL_INTERNET_FLAG_KEEP_CONNECTION);
        });
        step([this, &fileName] {
            Skiffline::HTTP& http = m_window.HttpObject();
            std::string answer;
            m_window.Transfers().sRun(http, [&http, &fileName, &answer] {
                answer = http.Upload(fileName, false, {}, 0, "All Files|*.*", {});
            });
            // Reached only when Upload returns: after an error the box keeps its former text. The
            // PUT branch does not write to it.
            txtUploadResponse->setText(QString::fromStdString(answer));
        });
    }
    step([this] { m_window.HttpObject().Disconnect(); });
}
