// The help pop-up that the blue captions open, and its placement under the pointer; Esc
// closes it and the file details.
#include "DemoServers.h"
#include "ScriptedServices.h"
#include "frmFileDetails.h"
#include "frmHTTP.h"
#include "frmPopup.h"
#include "modMain.h"

#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

class tst_Popups : public QObject {
    Q_OBJECT

    frmHTTP* window = nullptr;

    static QPlainTextEdit* popupText() { return frmPopup::Instance()->findChild<QPlainTextEdit*>("txtLabel"); }

private slots:
    void init()
    {
        window = new frmHTTP(Demo::Defaults(), std::make_shared<ScriptedServices>());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        delete frmPopup::Instance();
        delete frmFileDetails::Instance();
        delete window;
        window = nullptr;
    }

    void helpCaptionsOpenTheirTopicUnderThePointer_data()
    {
        // Page index, object name of the caption to click, number of the help text in the
        // resources, and the expected pop-up title.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Label14") << 2 << "Label14" << 101 << "Verbs --> Put";
        QTest::newRow("Label1_2") << 2 << "Label1_2" << 102 << "Upload -> Server";
        QTest::newRow("Label1_3") << 2 << "Label1_3" << 103 << "Upload -> Local File to upload";
        QTest::newRow("lblURL_0") << 1 << "lblURL_0" << 104 << "Post -> URL";
        QTest::newRow("lblURL_1") << 1 << "lblURL_1" << 105 << "Post -> Arguments";
        QTest::newRow("Frame3") << 0 << "Frame3" << 106 << "HTTP -> Execution Steps";
        QTest::newRow("Frame1_1") << 0 << "Frame1_1" << 107 << "HTTP -> Query Options";
    }

    void helpCaptionsOpenTheirTopicUnderThePointer()
    {
        QFETCH(int, tab);
        QFETCH(QString, control);
        QFETCH(int, text);
        QFETCH(QString, caption);
        // The caption's page has to be in front, since a click is meant for a visible widget.
        window->SSTab1->setCurrentIndex(tab);
        QWidget* clicked = window->findChild<QWidget*>(control);
        QVERIFY(clicked);
        const QPoint pointer(300, 200);
        // The pop-up is placed by the global cursor, not by the click's own position, so the
        // cursor is put at a known point first: (300, 200) must lead to (300, 215).
        QCursor::setPos(pointer);
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(4, 4));

        frmPopup* popup = frmPopup::Instance();
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->windowTitle(), caption);
        QCOMPARE(popup->pos(), pointer + QPoint(0, 15));
        // Every "||" became a line break; "||||" leaves an empty line between paragraphs.
        const QString stored = modMain::fLoadResString(text);
        // Guards the next comparison, which two empty texts would also pass.
        QVERIFY(!stored.isEmpty());
        QCOMPARE(popupText()->toPlainText(), QString(stored).replace("||", "\n"));
    }

    void popupKeepsItsSizeUntilClosed()
    {
        QCursor::setPos(100, 100);
        modMain::sShowHelpPopup(107, "first");
        frmPopup* popup = frmPopup::Instance();
        // Taken before the resize, as the reference for the reopened pop-up at the end.
        const QSize design = popup->size();
        popup->resize(400, 300);
        // The text field must follow the resize and fill the whole pop-up.
        QCOMPARE(popupText()->geometry(), QRect(0, 0, 400, 300));

        // A second topic while it is open replaces caption and text, moves it, keeps its size.
        QCursor::setPos(50, 60);
        modMain::sShowHelpPopup(106, "second");
        // The same object is reused, which is why the size survives the change of topic.
        QCOMPARE(frmPopup::Instance(), popup);
        QCOMPARE(popup->windowTitle(), QStringLiteral("second"));
        QVERIFY(popupText()->toPlainText().startsWith("Get HTML - Retrieve"));
        QCOMPARE(popup->pos(), QPoint(50, 75));
        QCOMPARE(popup->size(), QSize(400, 300));

        // Closing discards it: the next topic opens at the design size.
        popup->close();
        // Deferred deletions normally wait for the event loop, which does not run here. Delivering
        // them now removes the closed pop-up, so the next topic gets a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modMain::sShowHelpPopup(107, "third");
        QCOMPARE(frmPopup::Instance()->size(), design);
    }

    void escClosesThePopupAndTheFileDetails_data()
    {
        QTest::addColumn<bool>("details"); // the file details, else the help pop-up
        QTest::newRow("help pop-up") << false;
        QTest::newRow("file details") << true;
    }

    void escClosesThePopupAndTheFileDetails()
    {
        // Pressed in the window's text box, which has the focus, as a user's key comes.
        QFETCH(bool, details);
        QPointer<QWidget> shown;
        if (details) {
            frmFileDetails::Instance()->ShowOver(window);
            shown = frmFileDetails::Instance();
        } else {
            modMain::sShowHelpPopup(107, "topic");
            shown = frmPopup::Instance();
        }
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        auto* box = shown->findChild<QWidget*>(details ? "txtName" : "txtLabel");
        QVERIFY(box);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A);
        QVERIFY(shown->isVisible());
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!shown->isVisible());
        // Closed means discarded: the next one is a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown.isNull());
    }

    void programRunsUntilAnOpenPopupIsClosed()
    {
        // The program's own loop: closing the main window must not end it while the pop-up
        // is open; closing the pop-up then does.
        bool runningWithPopupAlone = false;
        // A zero timer fires only once exec() is running, so the windows are closed inside the
        // loop under test.
        QTimer::singleShot(0, this, [&] {
            modMain::sShowHelpPopup(107, "open");
            window->close();
            // If closing the main window ended the loop, exec() would return before these 200 ms
            // are over and the flag would still be false.
            QTimer::singleShot(200, this, [&] {
                runningWithPopupAlone = true;
                frmPopup::Instance()->close();
            });
        });
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, qApp, &QCoreApplication::quit);
        // Ends the loop after ten seconds if closing the pop-up does not, so the test fails
        // instead of hanging.
        safety.start(10000);
        QApplication::exec();
        // A single-shot timer goes inactive when it fires; still active means the loop ended by
        // itself.
        QVERIFY(safety.isActive());
        QVERIFY(runningWithPopupAlone);
    }
};

QTEST_MAIN(tst_Popups)
#include "tst_Popups.moc"
