/*
 * Builds the HTTP page's widgets and carries out its steps on the HTTP object that the window
 * owns. Start opens a GET request and unlocks the other steps; queries, the HTML fetch and the
 * download then work on that request until End disconnects. A body can be read once and a cancel
 * closes the request, so two serial marks record which object this happened to, and later steps
 * compare them with the window's current serial to decide whether to connect and open the request
 * again. The page's own code shows only the failures of a header query; the other steps let theirs
 * through to the caller.
 */
#include "HttpSamplePage.h"

#include "ControlLooks.h"
#include "HarnessErrors.h"
#include "HelpFrame.h"
#include "MessageTexts.h"
#include "QueryLevels.h"
#include "TransferInput.h"
#include "frmHTTP.h"
#include "modMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// The hourglass over the whole program while it lives.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives it even when an exception leaves the scope, and copying is deleted because a copy
    // would restore once too often.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Hands the widget back, so that the constructor can create, name and store it in one expression.
template <class T>
T* fNamed(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// Builds the page in its idle state. The numbers given to fAddButton are the ones that sSetOpen
// and sGetHtml later pass to sEnableButtons: 0 Go, 1 Start, 2 End, 3 Get HTML, 4 Save. They must
// stay in step, or the wrong button is switched.
HttpSamplePage::HttpSamplePage(frmHTTP& window) : QWidget(&window), m_window(window)
{
    Label3 = fNamed(new QLabel(QStringLiteral("WinInet version:"), this), "Label3");
    lblWininetVersion = fNamed(new QLabel(this), "lblWininetVersion");
    lblWininetVersion->setFont(ControlLooks::fSansFont(9.75, true));
    QPalette brown = lblWininetVersion->palette();
    brown.setColor(QPalette::WindowText, QColor(128, 64, 0));
    lblWininetVersion->setPalette(brown);
    lblWininetVersion->setToolTip(QStringLiteral(
        "1.0 => Internet Explorer 3;1.1 => Internet Explorer 4;1.2 => Internet Explorer 5"));

    Frame1_0 = fNamed(new QGroupBox(QStringLiteral("Address (HTTP):"), this), "Frame1_0");
    Label1_0 = fNamed(new QLabel(QStringLiteral("URL:"), Frame1_0), "Label1_0");
    txtURL = fNamed(new QLineEdit(window.Defaults().HttpResource(), Frame1_0), "txtURL");
    chkSecured = fNamed(new QCheckBox(QStringLiteral("Secured?"), Frame1_0), "chkSecured");
    QPushButton* start = window.fAddButton(1, QStringLiteral("St&art"), Frame1_0);
    auto* address = new QGridLayout(Frame1_0);
    address->setContentsMargins(6, 2, 6, 4);
    address->addWidget(Label1_0, 0, 0);
    address->addWidget(txtURL, 0, 1, 1, 3);
    address->addWidget(chkSecured, 1, 1);
    address->addWidget(start, 1, 2, Qt::AlignRight);
    address->addWidget(ControlLooks::fStepBadge(1, Frame1_0), 1, 3);
    address->setColumnStretch(1, 1);

    Frame1_1 = fNamed(new HelpFrame(QStringLiteral("Query Options:"), this), "Frame1_1");
    cbxQueryOptions = fNamed(new QComboBox(Frame1_1), "cbxQueryOptions");
    // Only an editable combo box has the line edit that sLockQueryOptionsText works on. NoInsert
    // keeps typed text from becoming an entry, whose position would then be taken for an info
    // level.
    cbxQueryOptions->setEditable(true);
    cbxQueryOptions->setInsertPolicy(QComboBox::NoInsert);
    cbxQueryOptions->setMaxVisibleItems(20);
    QPushButton* go = window.fAddButton(0, QStringLiteral("&Go"), Frame1_1);
    go->setEnabled(false);
    lblItemDesc = fNamed(new QLabel(Frame1_1), "lblItemDesc");
    lblItemDesc->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblItemDesc->setWordWrap(true);
    lblItemDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two lines of text plus 8 pixels, so that the frames below do not move when
    // descriptions differ in length. A line spacing of 15 gives 38 pixels.
    lblItemDesc->setFixedHeight(2 * lblItemDesc->fontMetrics().lineSpacing() + 8);
    QPalette darkRed = lblItemDesc->palette();
    darkRed.setColor(QPalette::WindowText, QColor(128, 0, 0));
    lblItemDesc->setPalette(darkRed);
    auto* query = new QGridLayout(Frame1_1);
    query->setContentsMargins(6, 2, 6, 4);
    query->addWidget(cbxQueryOptions, 0, 0);
    query->addWidget(go, 0, 1);
    query->addWidget(ControlLooks::fStepBadge(2, Frame1_1), 0, 2);
    query->addWidget(lblItemDesc, 1, 0, 1, 3);
    query->setColumnStretch(0, 1);
    // The activated signal comes only from the user's choice, also when the same entry is chosen
    // again. Setting the index in code, as sFillQueryOptions does, therefore starts no query.
    connect(cbxQueryOptions, &QComboBox::activated, this, [this] { cbxQueryOptions_Click(); });
    connect(Frame1_1, &HelpFrame::clicked, this,
            [] { modMain::sShowHelpPopup(107, QStringLiteral("HTTP -> Query Options")); });

    Frame3 = fNamed(new HelpFrame(QStringLiteral("Execution Steps:"), this), "Frame3");
    QPushButton* getHtml = window.fAddButton(3, QStringLiteral("&Get HTML"), Frame3);
    QPushButton* save = window.fAddButton(4, QStringLiteral("&Save"), Frame3);
    chkOverwrite = fNamed(new QCheckBox(QStringLiteral("Overwrite by default?"), Frame3), "chkOverwrite");
    QPushButton* end = window.fAddButton(2, QStringLiteral("&End"), Frame3);
    for (QPushButton* step : {getHtml, save, end})
        step->setEnabled(false);
    auto* steps = new QHBoxLayout(Frame3);
    steps->setContentsMargins(6, 2, 6, 4);
    steps->addWidget(getHtml);
    steps->addWidget(ControlLooks::fStepBadge(2, Frame3));
    steps->addSpacing(8);
    steps->addWidget(save);
    steps->addWidget(ControlLooks::fStepBadge(3, Frame3));
    steps->addWidget(chkOverwrite);
    steps->addStretch();
    steps->addWidget(end);
    steps->addWidget(ControlLooks::fStepBadge(4, Frame3));
    connect(Frame3, &HelpFrame::clicked, this,
            [] { modMain::sShowHelpPopup(106, QStringLiteral("HTTP -> Execution Steps")); });

    // The contents of the two help frames keep their own font and colours.
    ControlLooks::sMakeCaptionLink(Frame1_1);
    ControlLooks::sMakeCaptionLink(Frame3);

    Frame2 = fNamed(new QGroupBox(QStringLiteral("Results:"), this), "Frame2");
    txtResults = fNamed(new QPlainTextEdit(Frame2), "txtResults");
    txtResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ControlLooks::sSetButtonFace(txtResults, true);
    auto* results = new QVBoxLayout(Frame2);
    results->setContentsMargins(6, 2, 6, 4);
    results->addWidget(txtResults);

    auto* version = new QVBoxLayout;
    version->addWidget(Label3);
    version->addWidget(lblWininetVersion);
    version->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(version);
    top->addWidget(Frame1_0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(Frame1_1);
    layout->addWidget(Frame3);
    layout->addWidget(Frame2, 1);
}

// Call this once: the list is not cleared first, so a second call would put another set in front
// of the old one.
void HttpSamplePage::sFillQueryOptions()
{
    for (std::size_t level = 0; level < QueryLevels::kLevels.size(); ++level)
        cbxQueryOptions->insertItem(static_cast<int>(level),
                                    QString::fromLatin1(QueryLevels::kLevels[level].name));
    // Inserting into an empty combo box selects the first entry; this takes the selection back, so
    // that no level looks chosen.
    cbxQueryOptions->setCurrentIndex(-1);
}

void HttpSamplePage::sLockQueryOptionsText()
{
    cbxQueryOptions->lineEdit()->setReadOnly(true);
    ControlLooks::sSoftenTextboxStyle(cbxQueryOptions->lineEdit());
}

void HttpSamplePage::sLoadLevelDescriptions()
{
    m_colLevelDescriptions.clear();
    for (std::size_t level = 0; level < QueryLevels::kLevels.size(); ++level)
        m_colLevelDescriptions.insert(QString::number(level),
                                      QString::fromLatin1(QueryLevels::kLevels[level].description));
}

// The address is checked before the HTTP object is touched, and the page turns open last. A failed
// connect thus leaves Start enabled for another try.
void HttpSamplePage::sHttpStart()
{
    if (txtURL->text().isEmpty())
        throw HarnessErrors::fNoUrl();
    Skiffline::HTTP& http = m_window.HttpObject();
    m_window.sApplyErrorSwitch(http);
    sOpenGetRequest(http);
    sSetOpen(true);
}

void HttpSamplePage::sOpenGetRequest(Skiffline::HTTP& http)
{
    http.Connect(txtURL->text().toStdString(), std::nullopt, std::nullopt, chkSecured->isChecked());
    http.OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_GET,
                     Skiffline::SKL_INTERNET_FLAG_RELOAD | Skiffline::SKL_INTERNET_FLAG_NO_CACHE_WRITE);
    // Both marks are cleared only once the new request is open. If connecting or opening throws,
    // they stay, and the next step tries to open the request again.
    m_bodyReadSerial = 0;
    m_requestClosedSerial = 0;
}

void HttpSamplePage::sReopenCancelledRequest(Skiffline::HTTP& http)
{
    // A cancel on the object with serial 3 leaves the mark at 3. If the window has since moved on
    // to serial 4, the two differ and nothing is reopened.
    if (m_requestClosedSerial == m_window.HttpSerial())
        sOpenGetRequest(http);
}

void HttpSamplePage::sTransfer(Skiffline::HTTP& http, const std::function<void()>& transfer)
{
    try {
        m_window.Transfers().sRun(http, transfer);
    } catch (const Skiffline::Error& error) {
        if (MessageTexts::fIsCancel(error))
            m_requestClosedSerial = m_window.HttpSerial();
        // Rethrown, so that the caller's remaining steps are skipped and no partial result is
        // shown or marked as read. Errors other than a cancel pass through without touching the
        // mark.
        throw;
    }
}

void HttpSamplePage::cbxQueryOptions_Click()
{
    const WaitCursor hourglass;
    std::optional<Skiffline::Error> trapped;
    // Runs one step and keeps its failure instead of letting it out, so the steps after it still
    // run. A later failure replaces an earlier one.
    const auto trap = [&trapped](const auto& step) {
        try {
            step();
        } catch (const Skiffline::Error& error) {
            trapped = error;
        } catch (const std::exception& error) {
            trapped = HarnessErrors::fInternalError(error.what());
        }
    };
    m_window.sSetMessage({});
    txtResults->clear();
    trap([this] { m_window.sApplyErrorSwitch(m_window.HttpObject()); });
    const int level = cbxQueryOptions->currentIndex();
    trap([this, level] {
        // With nothing chosen the level is -1, which has no description, so Error 5 is kept. The
        // query below still runs with -1.
        const auto found = m_colLevelDescriptions.constFind(QString::number(level));
        if (found == m_colLevelDescriptions.constEnd())
            throw HarnessErrors::fInvalidArgument();
        lblItemDesc->setText(*found);
    });
    Skiffline::Variant value;
    trap([this, level, &value] {
        Skiffline::HTTP& http = m_window.HttpObject();
        // Shares one trap with the query, so a failed reopening skips QueryInfo.
        sReopenCancelledRequest(http);
        value = http.QueryInfo(level);
    });
    // A value that has text wins even if an earlier step failed. The failure is shown only when
    // there is no such value; with neither, both places stay empty.
    if (!value.IsMissing() && !value.ToText().empty())
        txtResults->setPlainText(QString::fromStdString(value.ToText()));
    else if (trapped)
        m_window.sSetMessage(MessageTexts::fErrorLine(*trapped));
}

void HttpSamplePage::sGetHtml()
{
    Skiffline::HTTP& http = m_window.HttpObject();
    m_window.sApplyErrorSwitch(http);
    sReopenCancelledRequest(http);
    std::string html;
    sTransfer(http, [&http, &html] { html = http.HTML(); });
    // Reached only when the fetch succeeded: after a failure or a cancel the previous text stays
    // and the body is not marked as read.
    txtResults->setPlainText(QString::fromStdString(html));
    m_bodyReadSerial = m_window.HttpSerial();
    m_window.sEnableButtons({4}, true);
}

// After Get HTML on the object with serial 5 the mark is 5, so Save opens a new request, which
// resets the mark to 0. A finished download sets it to 5 again, and the next Save reopens once
// more.
void HttpSamplePage::sSaveToDisk()
{
    Skiffline::HTTP& http = m_window.HttpObject();
    m_window.sApplyErrorSwitch(http);
    // The request's body can be read once: saving it after Get HTML would write an empty file.
    if (m_bodyReadSerial == m_window.HttpSerial())
        sOpenGetRequest(http);
    else
        sReopenCancelledRequest(http);
    std::string saved;
    sTransfer(http, [this, &http, &saved] {
        saved = http.Download({}, {}, chkOverwrite->isChecked(), {}, 0, "All Files|*.*", {});
    });
    // An empty result does not count as reading the body, so the next Save can go on with the
    // request that is open.
    if (!saved.empty())
        m_bodyReadSerial = m_window.HttpSerial();
}

// Disconnects first, so if that throws the page stays open and End can be used again. The marks
// are left as they are; the next Start clears them.
void HttpSamplePage::sHttpEnd()
{
    m_window.HttpObject().Disconnect();
    sSetOpen(false);
    txtResults->clear();
}

// The address is locked while open because sOpenGetRequest reads it again whenever a request is
// reopened. An edit in between would send the later steps to another resource than the one Start
// connected to.
void HttpSamplePage::sSetOpen(bool open)
{
    m_window.sEnableButtons({1}, !open);
    m_window.sEnableButtons({0, 3, 4, 2}, open);
    txtURL->setReadOnly(open);
    ControlLooks::sSetTextboxEdge(txtURL, !open);
    ControlLooks::sSetButtonFace(txtURL, open);
}
