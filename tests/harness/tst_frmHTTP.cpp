// The main window and its "HTTP Sample" page, against the demo web server.
#include "HarnessWindowTest.h"
#include "DesktopServices.h"
#include "QueryLevels.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class tst_frmHTTP : public HarnessWindowTest {
    Q_OBJECT


    QString results() const { return control<QPlainTextEdit>("txtResults")->toPlainText(); }

    // Chooses entry level of the combo box with the keyboard, as a user does.
    void chooseLevel(int level)
    {
        auto* combo = control<QComboBox>("cbxQueryOptions");
        combo->setCurrentIndex(level - 1);
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), level);
    }

    void verifyHttpButtons(bool open)
    {
        QCOMPARE(window->Button(1)->isEnabled(), !open);
        for (int index : {0, 3, 4, 2})
            QCOMPARE(window->Button(index)->isEnabled(), open);
        QCOMPARE(control<QLineEdit>("txtURL")->isReadOnly(), open);
    }

    void start(const QString& resource)
    {
        control<QLineEdit>("txtURL")->setText(resource);
        window->Button(1)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        verifyHttpButtons(true);
    }

private slots:
    void initTestCase()
    {
        if (!Demo::Available())
            QFAIL(Demo::kMissing);
    }

    void init()
    {
        QVERIFY(openWindow());
    }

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
        QCOMPARE(control<QLineEdit>("txtLocalDir")->text(), QDir::currentPath());

        auto* combo = control<QComboBox>("cbxQueryOptions");
        QCOMPARE(combo->count(), 68);
        QCOMPARE(combo->itemText(0), QStringLiteral("SKL_HTTP_QUERY_MIME_VERSION"));
        QCOMPARE(combo->itemText(22), QStringLiteral("SKL_HTTP_QUERY_RAW_HEADERS_CRLF"));
        QCOMPARE(combo->itemText(67), QStringLiteral("SKL_HTTP_QUERY_WARNING"));
        QCOMPARE(combo->currentIndex(), -1);
        QVERIFY(combo->lineEdit()->isReadOnly());
    }

    void buttonsStartInTheirStates_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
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
        QCOMPARE(window->Button(index), button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->isEnabled(), enabled);
    }

    void emptyAddressShowsTheConnectErrorBox()
    {
        // The real message box, closed by a timer that finds it.
        frmHTTP real(Demo::Defaults(), std::make_shared<DesktopServices>());
        real.show();
        QVERIFY(QTest::qWaitForWindowExposed(&real));
        real.findChild<QLineEdit*>("txtURL")->clear();

        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QElapsedTimer clock;
        clock.start();
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box && box->isVisible()) {
                    title = box->windowTitle();
                    text = box->text();
                    icon = box->icon();
                    box->button(QMessageBox::Ok)->click();
                    return;
                }
                if (clock.elapsed() > 10000 && top->isModal())
                    top->close();
            }
        });
        closer.start(20);
        real.Button(1)->click();
        closer.stop();

        QCOMPARE(title, QStringLiteral("Connect"));
        QCOMPARE(text, QStringLiteral("Error: -2147220504\r\nPlease specify a URL before attempting to connect."));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(real.Button(1)->isEnabled());
        QVERIFY(!real.Button(3)->isEnabled());
    }

    void startQueryGetHtmlSaveEnd()
    {
        window->SSTab1->setCurrentIndex(0);
        start(Demo::Defaults().HttpResource());

        chooseLevel(Skiffline::SKL_HTTP_QUERY_RAW_HEADERS_CRLF);
        QVERIFY2(results().startsWith("HTTP/1."), qPrintable(results()));
        QVERIFY2(results().contains("Content-Type: text/html"), qPrintable(results()));
        QVERIFY2(results().contains("Content-Length: "), qPrintable(results()));
        QCOMPARE(control<QLabel>("lblItemDesc")->text(),
                 QString::fromLatin1(QueryLevels::kLevels[22].description));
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
        QCOMPARE(dialogs->fileRequests.size(), std::size_t(1));
        QVERIFY(!dialogs->fileRequests[0].open);
        QCOMPARE(Demo::ReadFile(saved), Demo::ReadFile(Demo::HttpRoot() + "/index.html"));
        QCOMPARE(messageLine(), QStringLiteral("File transfer 100% done."));

        window->Button(2)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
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
        control<QLabel>("lblItemDesc")->setText("unchanged");
        window->Button(0)->click();
        QCOMPARE(control<QLabel>("lblItemDesc")->text(), QStringLiteral("unchanged"));
        QCOMPARE(results(), QString());
        QVERIFY2(messageLine().startsWith("Error: "), qPrintable(messageLine()));
        QVERIFY(services->boxes.empty());
    }

    void closingWithOpenObjectsShowsNothing()
    {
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

QTEST_MAIN(tst_frmHTTP)
#include "tst_frmHTTP.moc"
