// The main window and its "HTTP Sample" page, against the demo web server.
#include "HarnessWindowTest.h"
#include "DesktopServices.h"
#include "QueryLevels.h"
#include "TransferInput.h"

#include "../support/RefusedPort.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

// What reaches a window while it is watched: its paints and those of one of its pages, each
// as the message line read then, and input events anywhere in the program.
class PaintAndInputProbe : public QObject {
public:
    // Both pointers are borrowed, so window and page must outlive the probe. Neither is filtered
    // by the constructor: the test installs the probe on qApp, which is what lets it see events
    // sent to any object of the program, not just to the two it remembers.
    PaintAndInputProbe(frmHTTP* window, QWidget* page) : m_window(window), m_page(page) {}

    // One entry for each paint event of the window itself, holding the text of txtErrMsg at that
    // moment. Reading it after the transfer would show just the last message and could not tell
    // which paint came with which progress.
    QStringList windowPaints;
    QStringList pagePaints;
    bool wholeWindowPainted = false;
    // One user action can be counted more than once, as an event filter on qApp sees it at each
    // object it is delivered to. The tests therefore compare it with 0 only.
    int inputs = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Input is tested first and without looking at the receiver, so a key that ends up in a
        // child widget counts as well. Paints count only for the two watched widgets; those of
        // their children are ignored.
        if (event->isInputEvent()) {
            ++inputs;
        } else if (event->type() == QEvent::Paint && watched == m_window) {
            windowPaints << m_window->txtErrMsg->toPlainText();
            if (static_cast<QPaintEvent*>(event)->region().contains(m_window->rect()))
                wholeWindowPainted = true;
        } else if (event->type() == QEvent::Paint && watched == m_page) {
            pagePaints << m_window->txtErrMsg->toPlainText();
        }
        // False lets the event go on to its receiver. With true the probe would swallow the paints
        // and the input itself, and the test would measure the probe instead of the window.
        return false;
    }

private:
    frmHTTP* m_window;
    QWidget* m_page;
};

// Each test function, and each row of a data-driven one, gets a window of its own from init() and
// loses it in cleanup(). The usual pattern is to queue the answers for coming dialogs in
// services->inputAnswers or dialogs->fileAnswers, click a button by its index, check that
// services->boxes holds no message box, and then compare the message line, the results and the
// files on the servers. Answers have to be queued before the click, because the click returns only
// when the operation is over.
class tst_frmHTTP : public HarnessWindowTest {
    Q_OBJECT

    // The large files of the cancel tests, many times what the library reads ahead, so that an
    // Esc lands while the body is still on its way: a text (Get HTML) on the web server, and a
    // binary file on both servers (FTP: in /pub).
    static constexpr const char* kLargeText = "large.txt";
    static constexpr const char* kLargeFile = "large.bin";
    // Filled once in initTestCase() and only read afterwards. It is the expected content of a
    // whole transfer, and a cancelled one must have left a prefix of it.
    QByteArray largeFile;

public:
    // The transfers of the window that Esc cancels.
    enum class Transfer { HttpSave, HttpGetHtml, HttpPut, FtpDownload, FtpUpload, FtpView };
    // Q_ENUM registers the enum with Qt's meta-object system, so it can serve as the type of a
    // test data column and be fetched with QFETCH.
    Q_ENUM(Transfer)

private:
    QString results() const { return control<QPlainTextEdit>("txtResults")->toPlainText(); }

    // Chooses entry level of the combo box with the keyboard, as a user does.
    void chooseLevel(int level)
    {
        // Selects the entry before the wanted one and lets the Down key make the last step: for
        // level 22 the index is set to 21 and the key moves it to 22. The key matters, as
        // QComboBox emits activated() for a choice by the user but not for setCurrentIndex().
        // Level 0 works too: index -1 means no entry, and Down then goes to the first.
        auto* combo = control<QComboBox>("cbxQueryOptions");
        combo->setCurrentIndex(level - 1);
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), level);
    }

    // Checks the two states of the HTTP page. With a resource open, Start (1) is disabled, Go (0),
    // Get HTML (3), Save (4) and End (2) are enabled and the address is locked; closed is the
    // exact reverse. A failing QCOMPARE returns from this helper only, so the caller runs on,
    // though the test is marked as failed.
    void verifyHttpButtons(bool open)
    {
        QCOMPARE(window->Button(1)->isEnabled(), !open);
        for (int index : {0, 3, 4, 2})
            QCOMPARE(window->Button(index)->isEnabled(), open);
        QCOMPARE(control<QLineEdit>("txtURL")->isReadOnly(), open);
    }

    // Runs open, which shows a modal dialog: seen is called with it once it is up, then it is
    // closed (rejected). False when none showed; any modal window still up after 10 s is closed.
    bool closeNextDialog(const std::function<void()>& open, const std::function<void(QDialog*)>& seen)
    {
        bool found = false;
        QElapsedTimer clock;
        clock.start();
        // Polling is needed because open() blocks in the dialog's own event loop until the dialog
        // is gone. The timer fires inside that loop, which is the only place from which the dialog
        // can be examined and closed.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // The found flag makes seen run once, for the first visible dialog. A later one, or a
            // modal window that is no QDialog, falls to the time limit below, so that a stuck
            // window ends as a failed test and not as a hang.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible() && !found) {
                found = true;
                // The dialog is sure to exist only until it is closed, so seen has to copy out
                // what the test wants to compare later.
                seen(dialog);
                dialog->reject();
            } else if (modal && clock.elapsed() > 10000) {
                modal->close();
            }
        });
        // Must be started before open(), which does not return while the dialog is up.
        closer.start(20);
        open();
        return found;
    }

    // Opens resource on the HTTP page through the address box and the Start button. The page need
    // not be in front: QAbstractButton::click() works on an enabled button that is not visible,
    // and several tests call this while the FTP page is shown.
    void start(const QString& resource)
    {
        control<QLineEdit>("txtURL")->setText(resource);
        window->Button(1)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        verifyHttpButtons(true);
    }

    // FTP Connect, then the remote folder /pub, with name chosen in its file list.
    void connectFtpToPub(const QString& name)
    {
        window->SSTab1->setCurrentIndex(3);
        window->Button(9)->click();
        // Queued before the click, since the Change button asks for the folder while its click is
        // being handled.
        services->inputAnswers.push_back("/pub");
        window->Button(17)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        auto* files = control<QListWidget>("lbxFiles");
        const auto found = files->findItems(name, Qt::MatchExactly);
        // Checked before first() is called, which must not be used on an empty list. The failure
        // message names the file that was not listed. As in the other helpers, a failure here
        // returns to a caller that carries on.
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        files->setCurrentItem(found.first());
    }

    // Runs act once from the event queue after the first progress of a transfer shows on the
    // message line, as the user's input arrives while the library's call runs. The flag it
    // returns says whether act ran while a transfer was under way.
    std::shared_ptr<bool> atFirstProgress(std::function<void()> act)
    {
        // Shared, because the caller reads the flag after the transfer while the queued lambda
        // writes it during the transfer. It stays false when no progress line showed, or when act
        // ran only after the transfer had ended.
        auto duringTransfer = std::make_shared<bool>(false);
        // Holds the connection so that the handler can cut it from within. It is shared because
        // the lambda is built before connect() returns: a plain copy would still hold the empty
        // connection.
        auto armed = std::make_shared<QMetaObject::Connection>();
        *armed = connect(window->txtErrMsg, &QPlainTextEdit::textChanged, this, [=, this] {
            // Lets only percentage lines through, such as "File transfer 12% done."; a cleared
            // line or "File transfer cancelled." does not count as progress.
            if (!messageLine().startsWith("File transfer ") || !messageLine().endsWith("% done."))
                return;
            // Disconnecting before anything else keeps act to a single run, however many progress
            // lines follow. It also leaves a second transfer in the same test undisturbed.
            disconnect(*armed);
            // Queued, so act does not run inside the textChanged signal but when events are next
            // read. Running() is sampled right before act, because act itself may end the
            // transfer.
            QMetaObject::invokeMethod(this, [=, this] {
                *duringTransfer = window->Transfers().Running();
                act();
            }, Qt::QueuedConnection);
        });
        return duringTransfer;
    }

    // An Esc key press and release for the window, in the event queue as a user's key comes.
    void postEsc()
    {
        // A real key goes to the widget with the focus, and the window is the fallback when none
        // has it. Posting differs from QTest::keyClick(), which delivers at once: a posted key
        // waits until somebody reads the queue. postEvent() takes ownership of the events, hence
        // the plain new.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    }

    // A left click on the middle of widget, in the event queue as a user's click comes.
    static void postClick(QWidget* widget)
    {
        // Mouse events carry both the position within the widget and the one on the screen. The
        // release names the left button as its cause but no button as still held, which is how Qt
        // describes the state after a release.
        const QPointF centre = widget->rect().center();
        const QPointF global = widget->mapToGlobal(centre);
        QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

private slots:
    // Runs once before the first test. A failure here makes Qt Test skip all the test functions,
    // so a missing demo server shows as one clear message.
    void initTestCase()
    {
        if (!Demo::Available())
            QFAIL(Demo::kMissing);
        QByteArray text; // about 1 MiB
        // Whole lines are added until the size reaches 1048576 bytes, so the text ends with a
        // complete line slightly above that. The numbers make each line unique, and a lost or
        // repeated piece therefore shows in a comparison.
        for (int i = 0; text.size() < (1 << 20); ++i)
            text += "Line " + QByteArray::number(i) + " of a long text.\n";
        QVERIFY(Demo::WriteFile(Demo::HttpRoot() + "/" + kLargeText, text));
        largeFile.reserve(4 << 20); // 4 MiB, the same bytes every time
        // A linear congruential generator whose unsigned arithmetic wraps at 32 bits, so the
        // sequence is the same on each platform. The top byte is used since the low bits of such a
        // generator repeat quickly. First step: 1 * 1103515245 + 12345 = 1103527590, and shifted
        // right by 24 this gives 65.
        for (quint32 x = 1; largeFile.size() < (4 << 20);) {
            x = x * 1103515245u + 12345u;
            largeFile += char(x >> 24);
        }
        QVERIFY(Demo::WriteFile(Demo::HttpRoot() + "/" + kLargeFile, largeFile));
        // The FTP copy has the same bytes as the HTTP one, so largeFile can be the expected result
        // for either protocol.
        QVERIFY(Demo::WriteFile(Demo::FtpRoot() + "/pub/" + kLargeFile, largeFile));
    }

    // Takes the large files off the demo servers again. The result of remove() is ignored, so a
    // file that was not written does no harm here.
    void cleanupTestCase()
    {
        for (const QString& path : {Demo::HttpRoot() + "/" + kLargeText, Demo::HttpRoot() + "/" + kLargeFile,
                                    Demo::FtpRoot() + "/pub/" + kLargeFile})
            QFile::remove(path);
    }

    // Runs before each test function and each data row, so no test sees the tabs, texts or open
    // connections that another left behind.
    void init()
    {
        QVERIFY(openWindow());
    }

    // Qt Test calls this after a failed test too, so a window with open connections does not stay
    // around for the next one.
    void cleanup()
    {
        closeWindow();
    }

    void opensOnFtpSampleAfterAQuietStartUp()
    {
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QCOMPARE(window->windowTitle(), QStringLiteral("HTTP Sample"));
        QCOMPARE(window->SSTab1->count(), 4);
        const QStringList tabs = {"HTTP Sample", "POST Sample", "Upload Sample", "FTP Sample"};
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(window->SSTab1->tabText(i), tabs[i]);
        QCOMPARE(window->SSTab1->currentIndex(), 3);
        QVERIFY(window->chkRaiseInetErrors->isChecked());
        QVERIFY(!control<QLabel>("lblWininetVersion")->text().isEmpty());
        // The download folder starts as the working directory of the process, so the value depends
        // on where the test is run and is asked for rather than written out.
        QCOMPARE(control<QLineEdit>("txtLocalDir")->text(), QDir::currentPath());

        auto* combo = control<QComboBox>("cbxQueryOptions");
        // The position of an entry has to equal its query level, because the tests and
        // chooseLevel() use the SKL_HTTP_QUERY_ constants directly as indexes. The first, the last
        // and number 22 in between are checked to catch an entry that is missing or shifted.
        QCOMPARE(combo->count(), 68);
        QCOMPARE(combo->itemText(0), QStringLiteral("SKL_HTTP_QUERY_MIME_VERSION"));
        QCOMPARE(combo->itemText(22), QStringLiteral("SKL_HTTP_QUERY_RAW_HEADERS_CRLF"));
        QCOMPARE(combo->itemText(67), QStringLiteral("SKL_HTTP_QUERY_WARNING"));
        QCOMPARE(combo->currentIndex(), -1);
        // A combo box has a line edit only when it is editable. Being read-only, it lets the user
        // pick an entry but not type one that has no level.
        QVERIFY(combo->lineEdit()->isReadOnly());
    }

    void buttonsStartInTheirStates_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        // The ampersand is part of the caption that is compared. Qt makes Alt and the letter after
        // it the button's shortcut, so "E&xit" also fixes Alt+X, which
        // inputOtherThanEscIsSwallowedDuringATransfer() sends.
        const struct {
            int index;
            const char* caption;
            bool enabled;
        } rows[] = {
            {0, "&Go", false},         {1, "St&art", true},         {2, "&End", false},
            {3, "&Get HTML", false},   {4, "&Save", false},         {6, "E&xit", true},
            {7, "&Upload", false},     {8, "Choose &File", true},   {9, "&Connect", true},
            {10, "&Disconnect", false}, {11, "C&hange", true},      {12, "D&ownload", false},
            {13, "&Upload", false},    {14, "Dele&te", false},      {15, "&View", false},
            {16, "&Refresh", false},   {17, "C&hange", true},
        };
        // The row is tagged with the object name, for example cmdButtons_12, so a failure names
        // the button at once.
        for (const auto& row : rows)
            QTest::addRow("cmdButtons_%d", row.index) << row.index << row.caption << row.enabled;
    }

    void buttonsStartInTheirStates()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        auto* button = window->findChild<QPushButton*>(QStringLiteral("cmdButtons_%1").arg(index));
        QVERIFY(button);
        // Button(index) must hand out the very widget that carries the number in its name. The
        // other tests address buttons by these indexes alone, so a swapped pair would make them
        // click the wrong one.
        QCOMPARE(window->Button(index), button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->isEnabled(), enabled);
    }

    void controlsCarryTheirCaptionsAndDefaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text"); // caption, title or content
        QTest::addColumn<int>("checked");  // -1: not a check box or option button
        const struct {
            const char* name;
            const char* text;
            int checked;
        } rows[] = {
            {"Label15", "Skiffline: HTTP and FTP Tester", -1},
            {"chkRaiseInetErrors", "Raise WinInet Errors?", 1},
            {"Label3", "WinInet version:", -1},
            {"Frame1_0", "Address (HTTP):", -1},
            {"Label1_0", "URL:", -1},
            {"chkSecured", "Secured?", 0},
            {"Frame1_1", "Query Options:", -1},
            {"Frame3", "Execution Steps:", -1},
            {"chkOverwrite", "Overwrite by default?", 0},
            {"Frame2", "Results:", -1},
            {"lblURL_0", "URL:", -1},
            {"lblURL_1", "Arguments:", -1},
            {"cmdPost", "P&ost", -1},
            {"Label1_2", "Server:", -1},
            {"Label1_3", "Local File to upload:", -1},
            {"txtUploadFIleName", "", -1},
            {"Label14", "Use \"PUT\":", -1},
            {"chkUsePUT", "", 0},
            {"Label2", "URL:", -1},
            {"Label4", "User Name:", -1},
            {"Text2", "anonymous", -1},
            {"Label6", "Password:", -1},
            {"Text3", "", -1},
            {"chkAsync", "Use Asynchronous Mode?", 1},
            {"chkUsePassiveMode", "Passive FTP Semantics?", 0},
            {"Label7", "Local Current Directory:", -1},
            {"Label8", "Remote Current Directory:", -1},
            {"txtRemoteDir", "", -1},
            {"Label9", "Auto Save downloads in current local directory?", -1},
            {"chkAutoSaveInCurDir", "", 1},
            {"Label13", "Auto Save uploads in current remote directory?", -1},
            {"chkUploadCurrentDir", "", 1},
            {"Label11", "Transfer Type:", -1},
            {"optBinary", "Binary", 1},
            {"optASCII", "ASCII", 0},
            {"Label10", "Subfolders in the current folder on the server:", -1},
            {"Label12", "Files in the current folder on the server:", -1},
        };
        // The object name doubles as the row tag, so it must be unique in the table.
        for (const auto& row : rows)
            QTest::newRow(row.name) << row.name << row.text << row.checked;
    }

    void controlsCarryTheirCaptionsAndDefaults()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, checked);
        QWidget* widget = window->findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QString shown;
        // One cast covers push buttons, check boxes and option buttons, as they all derive from
        // QAbstractButton.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            shown = button->text();
            // For a plain push button such as cmdPost the table says -1 and the comparison becomes
            // -1 with -1, which leaves its state out. For chkSecured it compares int(false), which
            // is 0, with 0.
            QCOMPARE(checked == -1 ? -1 : int(button->isChecked()), checked);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            shown = label->text();
        } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            shown = frame->title();
        } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            shown = box->text();
        }
        QCOMPARE(shown, text);
    }

    void linksTooltipsAndMaskedPassword()
    {
        QCOMPARE(control<QLabel>("lblContact")->toolTip(), QStringLiteral("Launch internet browser with this link"));
        QCOMPARE(control<QLabel>("lblWininetVersion")->toolTip(),
                 QStringLiteral("1.0 => Internet Explorer 3;1.1 => Internet Explorer 4;1.2 => Internet Explorer 5"));
        // The asynchronous box changes nothing, and says so.
        QVERIFY(control<QCheckBox>("chkAsync")->toolTip().startsWith("Has no effect"));
        QCOMPARE(control<QLineEdit>("Text3")->echoMode(), QLineEdit::Password);
        for (const char* readOnly : {"txtLocalDir", "txtRemoteDir"})
            QVERIFY2(control<QLineEdit>(readOnly)->isReadOnly(), readOnly);

        // The click goes to a point close to the label's top left corner, where there is sure to
        // be label even if the text is short. The address that was to be opened is then read from
        // services->opened.
        QTest::mouseClick(control<QLabel>("lblContact"), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(services->opened.size(), std::size_t(1));
        QCOMPARE(services->opened[0], QUrl(Demo::Defaults().ContactUrl()));
    }

    void emptyAddressShowsTheConnectErrorBox()
    {
        // The real message box, closed by a timer that finds it.
        frmHTTP real(Demo::Defaults(), std::make_shared<DesktopServices>());
        real.show();
        QVERIFY(QTest::qWaitForWindowExposed(&real));
        real.findChild<QLineEdit*>("txtURL")->clear();

        // Filled while the box is up and compared after it has closed, because the box no longer
        // has to exist by then.
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QVERIFY(closeNextDialog([&] { real.Button(1)->click(); }, [&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
        }));

        QCOMPARE(title, QStringLiteral("Connect"));
        QCOMPARE(text, QStringLiteral("Error: -2147220504\r\nPlease specify a URL before attempting to connect."));
        QCOMPARE(icon, QMessageBox::Critical);
        // A failed Start must leave the page closed: Start can be pressed again and Get HTML stays
        // disabled.
        QVERIFY(real.Button(1)->isEnabled());
        QVERIFY(!real.Button(3)->isEnabled());
    }

    void boxesAndDialogsTakeTheWindowsFont_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("connected"); // the FTP page's buttons need a log-in first
        // The empty address makes Start fail, which is the simplest way to a message box. That is
        // why this row uses button 1 on the first page.
        QTest::newRow("message box") << "QMessageBox" << 0 << 1 << false;
        QTest::newRow("input box") << "QInputDialog" << 3 << 17 << true;
        QTest::newRow("file dialog") << "QFileDialog" << 2 << 8 << false;
        // Changing the local folder needs no server, so unlike the remote folder two rows above
        // this one runs without a log-in.
        QTest::newRow("folder dialog") << "QFileDialog" << 3 << 11 << false;
    }

    void boxesAndDialogsTakeTheWindowsFont()
    {
        // The program's own boxes and the library's Qt dialogs, each a window of its own.
        QFETCH(QString, kind);
        QFETCH(int, tab);
        QFETCH(int, button);
        QFETCH(bool, connected);
        // Takes away the scripted answers for this thread, so that the library shows its Qt
        // dialogs and there is a font to look at.
        Skiffline::SetThreadDialogBackend(nullptr);
        // Puts the scripted backend back on every way out, including the early return of a failed
        // QVERIFY. Otherwise the tests after this one would wait in front of real dialogs.
        const auto scripted = qScopeGuard([this] { Skiffline::SetThreadDialogBackend(dialogs); });
        frmHTTP real(Demo::Defaults(), std::make_shared<DesktopServices>());
        real.show();
        QVERIFY(QTest::qWaitForWindowExposed(&real));
        real.SSTab1->setCurrentIndex(tab);
        if (connected)
            real.Button(9)->click();
        real.findChild<QLineEdit*>("txtURL")->clear(); // Start then shows the error box

        QString shown;
        bool ofKind = false;
        QFont font;
        QVERIFY(closeNextDialog([&] { real.Button(button)->click(); }, [&](QDialog* dialog) {
            shown = QString::fromLatin1(dialog->metaObject()->className());
            // inherits() accepts a class derived from the expected one as well. The exact class
            // name is kept in shown only for the failure message.
            ofKind = dialog->inherits(qPrintable(kind));
            font = dialog->font();
        }));
        QVERIFY2(ofKind, qPrintable(shown));
        // Family and size are compared instead of the whole QFont, whose equality also covers
        // attributes that do not matter for this test.
        QCOMPARE(font.family(), real.font().family());
        QCOMPARE(font.pointSizeF(), real.font().pointSizeF());
    }

    void startQueryGetHtmlSaveEnd()
    {
        window->SSTab1->setCurrentIndex(0);
        start(Demo::Defaults().HttpResource());

        // The key press in chooseLevel() is itself the query; Go has not been clicked yet when the
        // headers are compared.
        chooseLevel(Skiffline::SKL_HTTP_QUERY_RAW_HEADERS_CRLF);
        QVERIFY2(results().startsWith("HTTP/1."), qPrintable(results()));
        QVERIFY2(results().contains("Content-Type: text/html"), qPrintable(results()));
        QVERIFY2(results().contains("Content-Length: "), qPrintable(results()));
        QCOMPARE(control<QLabel>("lblItemDesc")->text(),
                 QString::fromLatin1(QueryLevels::kLevels[22].description));
        // A query that succeeds leaves the message line empty, whereas one that fails writes a
        // text starting with "Error: " there.
        QCOMPARE(messageLine(), QString());

        // Go queries the entry shown, just as choosing it does.
        control<QComboBox>("cbxQueryOptions")->setCurrentIndex(Skiffline::SKL_HTTP_QUERY_STATUS_CODE);
        window->Button(0)->click();
        QCOMPARE(results(), QStringLiteral("200"));

        window->Button(3)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QCOMPARE(results(), QString::fromUtf8(Demo::ReadFile(Demo::HttpRoot() + "/index.html")));
        QVERIFY(window->Button(4)->isEnabled());

        QTemporaryDir folder;
        const QString saved = folder.filePath("saved.html");
        dialogs->fileAnswers.push_back(saved.toStdString());
        window->Button(4)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        // Exactly one file dialog was asked for, and its open flag is false, which marks it as a
        // save dialog.
        QCOMPARE(dialogs->fileRequests.size(), std::size_t(1));
        QVERIFY(!dialogs->fileRequests[0].open);
        QCOMPARE(Demo::ReadFile(saved), Demo::ReadFile(Demo::HttpRoot() + "/index.html"));
        QCOMPARE(messageLine(), QStringLiteral("File transfer 100% done."));

        window->Button(2)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        // End brings the page back to its closed state and clears the results as well, so nothing
        // of the old resource remains on show.
        verifyHttpButtons(false);
        QCOMPARE(results(), QString());
    }

    void saveOfABinaryFileShowsItsProgress()
    {
        start(QStringLiteral("127.0.0.1:%1/sample.bin").arg(Demo::HttpPort()));
        QTemporaryDir folder;
        const QString saved = folder.filePath("sample.bin");
        dialogs->fileAnswers.push_back(saved.toStdString());
        window->Button(4)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QCOMPARE(Demo::ReadFile(saved), Demo::ReadFile(Demo::HttpRoot() + "/sample.bin"));
        QCOMPARE(messageLine(), QStringLiteral("File transfer 100% done."));
    }

    void progressRepaintsTheWholeWindowAndTakesNoInput_data()
    {
        QTest::addColumn<bool>("ftp");
        QTest::newRow("HTTP Save") << false;
        QTest::newRow("FTP Download") << true;
    }

    void progressRepaintsTheWholeWindowAndTakesNoInput()
    {
        // While the library's call runs, nothing but the progress handler touches the window:
        // it must repaint all of it (a dismissed dialog leaves its image behind otherwise),
        // and must not let the user act meanwhile: input that waits is read and dropped.
        QFETCH(bool, ftp);
        QTemporaryDir folder;
        const QString saved = folder.filePath("sample.bin");
        dialogs->fileAnswers.push_back(saved.toStdString());
        // The index of the button that starts the transfer: 4 is Save on the HTTP page, 12 is
        // Download on the FTP page.
        int transfer = 4;
        if (ftp) {
            window->Button(9)->click();
            services->inputAnswers.push_back("/pub");
            window->Button(17)->click();
            auto* files = control<QListWidget>("lbxFiles");
            const auto found = files->findItems("sample.bin", Qt::MatchExactly);
            QVERIFY(!found.isEmpty());
            files->setCurrentItem(found.first());
            // With automatic saving off, Download asks for a file name and so takes the answer
            // queued above. Left on, it would save in the current local directory.
            control<QCheckBox>("chkAutoSaveInCurDir")->setChecked(false);
            transfer = 12;
        } else {
            start(QStringLiteral("127.0.0.1:%1/sample.bin").arg(Demo::HttpPort()));
        }
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));

        // Nothing left to paint from before, and a key press waiting in the queue.
        QCoreApplication::sendPostedEvents();
        // Made after the setup, so the page being watched is the one in front when the transfer
        // starts, and the paints of the log-in or of Start are not in the lists.
        PaintAndInputProbe probe(window, window->SSTab1->currentWidget());
        // Posted after the queue was emptied, as it would otherwise be delivered before the
        // transfer. It then waits until something reads events. Shift triggers no command of its
        // own, so only the probe would notice it.
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
        qApp->installEventFilter(&probe);
        window->Button(transfer)->click();
        qApp->removeEventFilter(&probe);
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QCOMPARE(Demo::ReadFile(saved),
                 Demo::ReadFile(ftp ? Demo::FtpRoot() + "/pub/sample.bin" : Demo::HttpRoot() + "/sample.bin"));

        // Each recorded paint must show a percentage, possibly with decimals, as in "File transfer
        // 12.5% done.". An empty or older line in the lists would mean a paint that did not come
        // from the progress handler.
        const QRegularExpression progress("^File transfer [0-9.]+% done\\.$");
        QVERIFY(!probe.windowPaints.isEmpty());
        QVERIFY(!probe.pagePaints.isEmpty());
        for (const QString& line : probe.windowPaints + probe.pagePaints)
            QVERIFY2(progress.match(line).hasMatch(), qPrintable(line));
        QVERIFY2(probe.wholeWindowPainted, "no paint covered the whole window");
        QCOMPARE(probe.inputs, 0);
        // The key press did not wait for the event loop either: the transfer took it.
        qApp->installEventFilter(&probe);
        // Anything still queued would be delivered now and raise the counter, which has been
        // running since the transfer began. It staying at 0 shows that the key was dropped and not
        // merely delayed.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&probe);
        QCOMPARE(probe.inputs, 0);
    }

    void escCancelsTheTransferAndThePageGoesOn_data()
    {
        QTest::addColumn<Transfer>("transfer");
        QTest::addColumn<bool>("raise");
        QTest::addColumn<bool>("goFirst"); // Go queries the status before the transfer runs again
        QTest::newRow("HTTP Save") << Transfer::HttpSave << true << false;
        QTest::newRow("HTTP Save, then Go") << Transfer::HttpSave << true << true;
        QTest::newRow("HTTP Save, then Go, errors not raised") << Transfer::HttpSave << false << true;
        QTest::newRow("HTTP Get HTML") << Transfer::HttpGetHtml << true << false;
        QTest::newRow("HTTP Get HTML, then Go") << Transfer::HttpGetHtml << true << true;
        QTest::newRow("HTTP Upload by PUT") << Transfer::HttpPut << true << false;
        QTest::newRow("FTP Download") << Transfer::FtpDownload << true << false;
        QTest::newRow("FTP Download, errors not raised") << Transfer::FtpDownload << false << false;
        QTest::newRow("FTP Upload") << Transfer::FtpUpload << true << false;
        QTest::newRow("FTP View") << Transfer::FtpView << true << false;
    }

    void escCancelsTheTransferAndThePageGoesOn()
    {
        // Esc during a real transfer ends it early, the message line says it was cancelled
        // (no error box: the user asked for it), and the same transfer then runs whole.
        QFETCH(Transfer, transfer);
        QFETCH(bool, raise);
        QFETCH(bool, goFirst);
        window->chkRaiseInetErrors->setChecked(raise);
        QTemporaryDir folder;
        const QByteArray text = Demo::ReadFile(Demo::HttpRoot() + "/" + kLargeText);
        // Uploads: 1 MiB, 256 chunks.
        QByteArray upload;
        for (int i = 0; upload.size() < (1 << 20); ++i)
            upload += QByteArray::number(i) + '\n';
        const QString uploadName = QStringLiteral("esc-%1.txt").arg(QCoreApplication::applicationPid());
        // The process number in the name keeps two test runs against the same server folders from
        // overwriting each other's uploads.
        const QString uploadPath = folder.filePath(uploadName);
        QVERIFY(Demo::WriteFile(uploadPath, upload));
        const QString putTarget = Demo::HttpRoot() + "/junk/" + uploadName;
        const QString ftpTarget = Demo::FtpRoot() + "/pub/" + uploadName;
        // Runs on every way out, so a failed check does not leave files on the servers.
        const auto removeUploads = qScopeGuard([&] {
            QFile::remove(putTarget);
            QFile::remove(ftpTarget);
        });
        // Leftovers have to go before the transfer. The result is read from these paths, and an
        // old complete file would look like a cancelled upload that had gone through.
        QFile::remove(putTarget);
        QFile::remove(ftpTarget);

        int button = 0;
        // Called before each attempt with its number: 0 is the one that gets cancelled, 1 the one
        // that runs whole. The default does nothing, for transfers that ask no question.
        std::function<void(int)> prepare = [](int) {};
        std::function<QByteArray(int)> result; // what the attempt left
        QByteArray whole;
        // Each attempt saves under its own name, saved-0 and saved-1. The second therefore meets
        // no existing file, and its content cannot come from what the first left.
        const auto savedAs = [&folder](int attempt) { return folder.filePath(QStringLiteral("saved-%1").arg(attempt)); };
        const auto saveTo = [this, savedAs](int attempt) { dialogs->fileAnswers.push_back(savedAs(attempt).toStdString()); };
        // A missing file counts as empty, because a cancelled transfer may leave either nothing or
        // the part that had arrived. Both pass the prefix check further down.
        const auto readSaved = [savedAs](int attempt) {
            return QFile::exists(savedAs(attempt)) ? Demo::ReadFile(savedAs(attempt)) : QByteArray();
        };
        switch (transfer) {
        case Transfer::HttpSave:
            window->SSTab1->setCurrentIndex(0);
            start(QStringLiteral("127.0.0.1:%1/%2").arg(Demo::HttpPort()).arg(kLargeFile));
            button = 4, prepare = saveTo, result = readSaved, whole = largeFile;
            break;
        case Transfer::HttpGetHtml:
            window->SSTab1->setCurrentIndex(0);
            start(QStringLiteral("127.0.0.1:%1/%2").arg(Demo::HttpPort()).arg(kLargeText));
            button = 3, whole = text;
            result = [this](int) { return results().toUtf8(); };
            break;
        case Transfer::HttpPut:
            window->SSTab1->setCurrentIndex(2);
            // The upload file is chosen once and stays chosen for both attempts, so this case
            // needs no prepare step.
            dialogs->fileAnswers.push_back(uploadPath.toStdString());
            window->Button(8)->click();
            control<QCheckBox>("chkUsePUT")->setChecked(true);
            button = 7, whole = upload;
            result = [&](int) { return QFile::exists(putTarget) ? Demo::ReadFile(putTarget) : QByteArray(); };
            break;
        case Transfer::FtpDownload:
            connectFtpToPub(kLargeFile);
            control<QCheckBox>("chkAutoSaveInCurDir")->setChecked(false);
            button = 12, prepare = saveTo, result = readSaved, whole = largeFile;
            break;
        case Transfer::FtpUpload:
            // The chosen remote file plays no part in the upload. The helper is used for the
            // log-in and the folder, since the upload goes to the current remote directory, here
            // /pub.
            connectFtpToPub(kLargeFile);
            button = 13, whole = upload;
            prepare = [&](int) { dialogs->fileAnswers.push_back(uploadPath.toStdString()); };
            result = [&](int) { return QFile::exists(ftpTarget) ? Demo::ReadFile(ftpTarget) : QByteArray(); };
            break;
        case Transfer::FtpView:
            connectFtpToPub(kLargeFile);
            button = 15, whole = largeFile;
            // View hands a local copy to the desktop, so the result is the file behind the last
            // address in services->opened. No address at all counts as empty.
            result = [this](int) {
                return services->opened.empty() ? QByteArray() : Demo::ReadFile(services->opened.back().toLocalFile());
            };
            break;
        }
        // The helpers above return only from themselves when a check fails. Without this line the
        // test would go on with a page that is not connected.
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));

        prepare(0);
        // Armed before the click, because the click does not return until the transfer is over.
        const auto escDuringTransfer = atFirstProgress([this] { postEsc(); });
        window->Button(button)->click();
        // Makes sure the Esc was posted while the transfer was running. If it had come too late,
        // the checks below would say nothing about cancelling.
        QVERIFY2(*escDuringTransfer, "nothing was read while the transfer ran");
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QCOMPARE(messageLine(), QStringLiteral("File transfer cancelled."));
        const QByteArray cut = result(0);
        // Strictly smaller shows that the transfer really stopped early, and the prefix check
        // after it shows that what did arrive is in order and unaltered. Empty content passes
        // both.
        QVERIFY2(cut.size() < whole.size(), qPrintable(QString::number(cut.size())));
        QVERIFY(whole.startsWith(cut));
        QVERIFY(!window->Transfers().Running());
        // A partly loaded file must not be handed to the desktop for viewing.
        if (transfer == Transfer::FtpView)
            QVERIFY(services->opened.empty());

        // The HTTP page goes on at once: the cancel closed its request, and Go queries a new one.
        if (goFirst) {
            control<QComboBox>("cbxQueryOptions")->setCurrentIndex(Skiffline::SKL_HTTP_QUERY_STATUS_CODE);
            window->Button(0)->click();
            QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
            // The message about the cancelled transfer is gone once the next operation succeeds.
            QCOMPARE(messageLine(), QString());
            QCOMPARE(results(), QStringLiteral("200"));
        }

        // The helper disconnected itself after its one run, so this second attempt gets no Esc. An
        // answer is queued again, as the first attempt used up its own.
        prepare(1);
        window->Button(button)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QCOMPARE(messageLine(), QStringLiteral("File transfer 100% done."));
        QVERIFY2(result(1) == whole, qPrintable(QString::number(result(1).size())));
    }

    void inputOtherThanEscIsSwallowedDuringATransfer_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("Alt+X, the Exit button's key") << "exit key";
        QTest::newRow("a click on Disconnect") << "click";
        QTest::newRow("typing into the FTP address") << "typing";
        QTest::newRow("the window's frame closing it") << "frame close";
    }

    void inputOtherThanEscIsSwallowedDuringATransfer()
    {
        // Any of these, taken while the library's call runs, would act on the objects under
        // it (Exit and the close stop both, Disconnect closes the FTP handles) or change what
        // the next operation reads.
        QFETCH(QString, input);
        QTemporaryDir folder;
        const QString saved = folder.filePath(kLargeFile);
        connectFtpToPub(kLargeFile);
        control<QCheckBox>("chkAutoSaveInCurDir")->setChecked(false);
        dialogs->fileAnswers.push_back(saved.toStdString());
        auto* address = control<QLineEdit>("txtFTPUrl");
        const QString typedBefore = address->text();

        // Called while the library's call is on the stack, and the events below are sent at once
        // instead of being queued. They therefore reach the program at the worst moment, between
        // two parts of the transfer.
        const auto actedDuringTransfer = atFirstProgress([&] {
            if (input == "exit key") {
                QTest::keyClick(window, Qt::Key_X, Qt::AltModifier);
            } else if (input == "click") {
                QTest::mouseClick(window->Button(10), Qt::LeftButton);
            } else if (input == "typing") {
                address->setFocus();
                QTest::keyClicks(address, "zz");
            } else {
                // Closing through the QWindow takes the way that a close from the window system's
                // frame takes, whereas calling close() on the widget would not.
                window->windowHandle()->close();
            }
        });
        window->Button(12)->click();
        QVERIFY2(*actedDuringTransfer, "nothing was read while the transfer ran");

        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QCOMPARE(messageLine(), QStringLiteral("File transfer 100% done."));
        QVERIFY(Demo::ReadFile(saved) == largeFile);
        // Each check answers one of the inputs: a visible window for Exit and the frame, the FTP
        // object and the states of Connect and Disconnect for the click, and the unchanged address
        // for the typing.
        QVERIFY(window->isVisible());
        QVERIFY(window->HasFtp());
        QVERIFY(window->Button(10)->isEnabled());
        QVERIFY(!window->Button(9)->isEnabled());
        QCOMPARE(address->text(), typedBefore);
        // The input is gone, not put off until the call returned (a button's key clicks it
        // a moment later).
        QTest::qWait(300);
        QVERIFY(window->isVisible());
        QCOMPARE(address->text(), typedBefore);

        // The same input once nothing runs does reach the window: Disconnect, say.
        QTest::mouseClick(window->Button(10), Qt::LeftButton);
        // Without this counterpart the test would also pass if the button had stopped working
        // altogether.
        QVERIFY(window->Button(9)->isEnabled());
    }

    void inputWaitingWhenAListingEndsIsDropped()
    {
        // A listing raises no event, so the user's click on Disconnect meanwhile waits in the
        // queue until the call returns; it was meant for a busy window and must not act then.
        connectFtpToPub(kLargeFile);
        QPushButton* disconnectButton = window->Button(10);
        // Posted first and left in the queue. Refresh is then clicked directly, which runs its
        // handler at once, so the listing begins while the mouse click is still waiting.
        postClick(disconnectButton);
        window->Button(16)->click(); // Refresh
        // Delivers whatever is left in the queue. Had the click survived the listing, Disconnect
        // would act here and the next checks would fail.
        QCoreApplication::processEvents();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QVERIFY(disconnectButton->isEnabled());
        // The file is still listed, so the refresh itself was completed and was not given up
        // together with the click.
        QVERIFY(!control<QListWidget>("lbxFiles")->findItems(kLargeFile, Qt::MatchExactly).isEmpty());

        // The same click with nothing running disconnects.
        postClick(disconnectButton);
        QCoreApplication::processEvents();
        QVERIFY(!disconnectButton->isEnabled());
    }

    void escWithNothingRunningDoesNothing()
    {
        // Esc is the window's only while a transfer runs: pressed idle it changes nothing,
        // and no cancel is left over for the next transfer.
        start(QStringLiteral("127.0.0.1:%1/sample.bin").arg(Demo::HttpPort()));
        // A marker text: any handler that writes to or clears the message line would replace it.
        window->txtErrMsg->setPlainText("earlier");
        // Esc is tried on the window, on an input field and through the event queue, since each
        // takes a different way to the code that handles keys.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(control<QLineEdit>("txtURL"), Qt::Key_Escape);
        postEsc();
        QCoreApplication::processEvents();
        QVERIFY(window->isVisible());
        QCOMPARE(messageLine(), QStringLiteral("earlier"));
        QVERIFY(services->boxes.empty());
        verifyHttpButtons(true);

        QTemporaryDir folder;
        const QString saved = folder.filePath("sample.bin");
        dialogs->fileAnswers.push_back(saved.toStdString());
        // If one of the idle key presses had been remembered as a cancel, this transfer would end
        // early and neither the message nor the file would match.
        window->Button(4)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QCOMPARE(messageLine(), QStringLiteral("File transfer 100% done."));
        QCOMPARE(Demo::ReadFile(saved), Demo::ReadFile(Demo::HttpRoot() + "/sample.bin"));
    }

    void escInTheSaveDialogClosesOnlyTheDialog()
    {
        // The library's save dialog runs within the Save's call and its own event loop: it
        // takes the keyboard, and its Esc closes it (a quiet no) without cancelling anything.
        Skiffline::SetThreadDialogBackend(nullptr);
        const auto scripted = qScopeGuard([this] { Skiffline::SetThreadDialogBackend(dialogs); });
        start(QStringLiteral("127.0.0.1:%1/sample.bin").arg(Demo::HttpPort()));
        bool posted = false;
        bool closedByWatcher = false;
        QElapsedTimer clock;
        clock.start();
        QTimer watcher;
        // Save blocks in the dialog's event loop, so the key has to be sent from a timer that
        // fires within it. The posted flag limits this to a single Esc.
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible() && !posted) {
                posted = true;
                QCoreApplication::postEvent(dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                QCoreApplication::postEvent(dialog, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
            } else if (dialog && clock.elapsed() > 10000) {
                closedByWatcher = true; // the Esc never reached it; hidden, as a close could be taken too
                dialog->hide();
            }
        });
        watcher.start(20);
        window->Button(4)->click();
        watcher.stop();
        QVERIFY2(posted, "no save dialog");
        QVERIFY2(!closedByWatcher, "the dialog did not take its Esc");
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        // An empty line means that the Esc was not taken for a cancel, which would have left "File
        // transfer cancelled." here.
        QCOMPARE(messageLine(), QString());
        verifyHttpButtons(true);
    }

    void queriesThatFindNothingReportInTheMessageLine()
    {
        // Choosing an entry queries at once, before Start: no request, no value.
        window->txtErrMsg->setPlainText("earlier");
        chooseLevel(Skiffline::SKL_HTTP_QUERY_CONTENT_TYPE);
        QCOMPARE(control<QLabel>("lblItemDesc")->text(),
                 QStringLiteral("Receives the content type of the resource (such as text/html)"));
        QCOMPARE(results(), QString());
        QVERIFY2(messageLine().startsWith("Error: "), qPrintable(messageLine()));
        QVERIFY(services->boxes.empty());

        // Go with nothing chosen asks for level -1, which has no description.
        control<QComboBox>("cbxQueryOptions")->setCurrentIndex(-1);
        start(Demo::Defaults().HttpResource());
        // A marker, so that the check after Go can tell a label left alone from one that was
        // cleared or filled anew.
        control<QLabel>("lblItemDesc")->setText("unchanged");
        window->Button(0)->click();
        QCOMPARE(control<QLabel>("lblItemDesc")->text(), QStringLiteral("unchanged"));
        QCOMPARE(results(), QString());
        QVERIFY2(messageLine().startsWith("Error: "), qPrintable(messageLine()));
        QVERIFY(services->boxes.empty());
    }

    void errorSwitchDecidesWhetherFailedCallsShowTheBox_data()
    {
        QTest::addColumn<bool>("raise");
        QTest::newRow("checked") << true;
        QTest::newRow("cleared") << false;
    }

    void errorSwitchDecidesWhetherFailedCallsShowTheBox()
    {
        // Both objects read the box when an operation runs, not when it is clicked.
        QFETCH(bool, raise);
        const SkifflineTest::RefusedPort refused;
        window->chkRaiseInetErrors->setChecked(raise);
        control<QLineEdit>("txtURL")->setText(QStringLiteral("127.0.0.1:%1/index.html").arg(refused.port()));
        window->Button(1)->click();
        window->Button(3)->click();
        // Covers both clicks together: Start and Get HTML may show one box between them, and none
        // with the switch off.
        QCOMPARE(services->boxes.size(), std::size_t(raise ? 1 : 0));
        QCOMPARE(results(), QString());
        // Emptied so that the count after the FTP attempt starts from zero again.
        services->boxes.clear();

        control<QLineEdit>("txtFTPUrl")->setText(QStringLiteral("ftp://127.0.0.1:%1/").arg(refused.port()));
        window->Button(9)->click();
        QCOMPARE(services->boxes.size(), std::size_t(raise ? 1 : 0));
        if (raise)
            QVERIFY2(services->boxes[0].prompt.startsWith("Error: 12029\r\n"), qPrintable(services->BoxesText()));
        // A refused log-in leaves no entries in the file list, whether or not a box was shown.
        QCOMPARE(control<QListWidget>("lbxFiles")->count(), 0);
    }

    void closingWithOpenObjectsShowsNothing()
    {
        // Opens a resource on the HTTP page and then logs in to FTP, so that both objects are in
        // use when Exit is clicked. Closing them must raise no message box, as there is no
        // operation left that the user could relate it to.
        start(Demo::Defaults().HttpResource());
        window->SSTab1->setCurrentIndex(3);
        window->Button(9)->click(); // FTP Connect
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        window->Button(6)->click(); // Exit
        QVERIFY(!window->isVisible());
        QVERIFY(services->boxes.empty());
        QVERIFY(!window->HasFtp());
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the private slots above. The
// moc include that follows is required because a class with Q_OBJECT is defined in a source file
// and not in a header.
QTEST_MAIN(tst_frmHTTP)
#include "tst_frmHTTP.moc"
