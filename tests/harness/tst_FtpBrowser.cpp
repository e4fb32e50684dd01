// The "FTP Sample" page and the file-details window, against the demo FTP server.
#include "../support/ScopedEnv.h"
#include "DesktopServices.h"
#include "HarnessWindowTest.h"
#include "frmFileDetails.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QRadioButton>
#include <QScreen>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

// Drives the FTP page of a real main window through clicks and keys, then compares its controls,
// the boxes it asked for and the files on both sides. Each test row gets its own window from
// init() and loses it in cleanup(); most tests then go through connectToDemo() and
// changeRemoteFolder() to reach the folder they need. Answers to boxes and dialogs have to be
// queued before the click that uses them, because the click runs the page's whole reaction before
// it returns. The demo server's tree, the process's current folder and the temporary folder
// outlive a single test, so what a test adds to the tree it also takes away.
class tst_FtpBrowser : public HarnessWindowTest {
    Q_OBJECT

    QTemporaryDir local;
    // The process's current folder when the run began. The page's local folder is that same
    // process-wide setting, so a test that changes it would otherwise pass its choice on to the
    // next one.
    QString startFolder;

    // Looked up at each call instead of being kept, since init() makes a new window, and so new
    // lists, for every row.
    QListWidget* folders() const { return control<QListWidget>("lbxFolders"); }
    QListWidget* files() const { return control<QListWidget>("lbxFiles"); }
    QString remoteDir() const { return control<QLineEdit>("txtRemoteDir")->text(); }

    // The texts in row order, so comparing them with a QStringList checks the order as well as the
    // contents.
    static QStringList entries(QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    // Fails on a box of any sort, confirmations included, and shows their texts. A test that
    // expected boxes has to clear services->boxes before it calls this again.
    void verifyNoBox() const { QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText())); }

    // Connect, Disconnect, Upload + Refresh, View + Delete + Download.
    void verifyButtons(bool connectOn, bool disconnectOn, bool listOn, bool fileOn) const
    {
        // The buttons go by index: 9 Connect, 10 Disconnect, 11 Change of the local folder, 12
        // Download, 13 Upload, 14 Delete, 15 View, 16 Refresh, 17 Change of the remote folder. The
        // tests below click them by these numbers.
        QCOMPARE(window->Button(9)->isEnabled(), connectOn);
        QCOMPARE(window->Button(10)->isEnabled(), disconnectOn);
        for (int index : {13, 16})
            QCOMPARE(window->Button(index)->isEnabled(), listOn);
        for (int index : {15, 14, 12})
            QCOMPARE(window->Button(index)->isEnabled(), fileOn);
        // Both Change buttons stay enabled in every state, connected or not, so they take no
        // parameter.
        QVERIFY(window->Button(11)->isEnabled());
        QVERIFY(window->Button(17)->isEnabled());
    }

    // Sends real mouse events to the viewport, whose coordinates visualItemRect() uses. Nothing
    // scrolls here, so the entry has to be in view already. The list is a parameter so that a
    // window other than the fixture's can be driven too.
    void doubleClick(QListWidget* list, const QString& text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        // A failed check leaves this helper before first() is called on an empty result; the
        // failure message lists what was there instead.
        QVERIFY2(!found.isEmpty(), qPrintable(text + " not in " + entries(list).join(", ")));
        const QPoint centre = list->visualItemRect(found.first()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    }

    // Selects by a click, as a user would, so the page's own reaction to a selection runs as well,
    // such as enabling the file buttons.
    void select(const QString& name)
    {
        const auto found = files()->findItems(name, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(name + " not in " + entries(files()).join(", ")));
        QTest::mouseClick(files()->viewport(), Qt::LeftButton, {},
                          files()->visualItemRect(found.first()).center());
    }

    // Connects with whatever the URL, user and password boxes hold, so a test that needs other
    // values sets them first. No file is selected in a fresh listing, which is why the file
    // buttons are expected to be off.
    void connectToDemo()
    {
        window->Button(9)->click();
        verifyNoBox();
        verifyButtons(false, true, true, false);
    }

    // Answers the input box of the remote Change with path (walked from the current folder).
    void changeRemoteFolder(const QString& path, const QString& reached)
    {
        // Queued before the click, because the input box takes its answer while the click is
        // running; with none queued it would come back empty, as if cancelled.
        services->inputAnswers.push_back(path);
        window->Button(17)->click();
        verifyNoBox();
        // The path reached can differ from the one typed: "docs" answered in /pub ends in
        // /pub/docs.
        QCOMPARE(remoteDir(), reached);
    }

private slots:
    // Missing servers count as a failure, not a skip. When initTestCase() fails, Qt Test runs none
    // of the test functions, so they need not check again.
    void initTestCase()
    {
        if (!Demo::Available())
            QFAIL(Demo::kMissing);
        QVERIFY(local.isValid());
        startFolder = QDir::currentPath();
    }

    // Runs before each test function and each of its data rows. The current folder is set first,
    // so that the window opens on the same local folder every time.
    void init()
    {
        QDir::setCurrent(startFolder);
        QVERIFY(openWindow());
    }

    // Also runs after a failed test. The details window is reached through Instance() and not
    // through the main window, so it is deleted separately; a position given to it by
    // fileDetailsOpenOverTheWindow() must not reach the next row.
    void cleanup()
    {
        closeWindow();
        delete frmFileDetails::Instance();
        QDir::setCurrent(startFolder);
    }

    void connectBrowseAndDisconnect()
    {
        verifyButtons(true, false, false, false);
        connectToDemo();
        // Exact lists: the root shows ".." too, and nothing beside pub and welcome.txt. A test
        // that leaves a file or folder in the server's root breaks this comparison.
        QCOMPARE(entries(folders()), QStringList({"..", "pub"}));
        QCOMPARE(entries(files()), QStringList({"welcome.txt"}));
        QCOMPARE(remoteDir(), QStringLiteral("/"));

        // ".." at the root only lists again.
        doubleClick(folders(), "..");
        verifyNoBox();
        QCOMPARE(remoteDir(), QStringLiteral("/"));

        doubleClick(folders(), "pub");
        verifyNoBox();
        QCOMPARE(remoteDir(), QStringLiteral("/pub"));
        QCOMPARE(entries(folders()), QStringList({"..", "docs"}));
        QVERIFY(entries(files()).contains("readme.txt"));
        select("readme.txt");
        verifyButtons(false, true, true, true);

        // Entering a folder clears the file buttons again.
        doubleClick(folders(), "docs");
        QCOMPARE(remoteDir(), QStringLiteral("/pub/docs"));
        QCOMPARE(entries(files()), QStringList({"notes.txt"}));
        verifyButtons(false, true, true, false);
        doubleClick(folders(), "..");
        QCOMPARE(remoteDir(), QStringLiteral("/pub"));

        changeRemoteFolder("docs", "/pub/docs");
        QCOMPARE(services->inputs.back().title, QStringLiteral("Change Current Directory on server"));
        QCOMPARE(services->inputs.back().prompt,
                 QStringLiteral("Please provide the new path for the remote current directory."));
        // The box proposes "/" although the page stands in /pub at this point; the default text is
        // not the current remote folder.
        QCOMPARE(services->inputs.back().defaultText, QStringLiteral("/"));
        QCOMPARE(entries(files()), QStringList({"notes.txt"}));

        window->Button(10)->click();
        verifyNoBox();
        verifyButtons(true, false, false, false);
        QVERIFY(folders()->count() == 0 && files()->count() == 0);
        QCOMPARE(remoteDir(), QString());
        // Disconnecting empties the local path box as well, but leaves the process's current
        // folder alone, which is why the next Connect can show it again.
        QCOMPARE(control<QLineEdit>("txtLocalDir")->text(), QString());

        // The next Connect shows the local folder again.
        connectToDemo();
        QCOMPARE(control<QLineEdit>("txtLocalDir")->text(), QDir::currentPath());
    }

    void connectLogsInWithTheUserNameAndPassword_data()
    {
        // The demo server's user "skiff" (password "demo") sees the tree's pub folder as "/".
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("rootFile"); // a file listed at "/"; empty: the login is refused
        QTest::newRow("anonymous") << "anonymous" << "" << "welcome.txt";
        QTest::newRow("empty boxes: omitted, anonymous") << "" << "" << "welcome.txt";
        QTest::newRow("user and password") << "skiff" << "demo" << "readme.txt";
        QTest::newRow("wrong password") << "skiff" << "wrong" << "";
    }

    void connectLogsInWithTheUserNameAndPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, rootFile);
        control<QLineEdit>("Text2")->setText(user);
        control<QLineEdit>("Text3")->setText(password);
        window->Button(9)->click();
        // A refused login gives exactly one error box and leaves the page as it was before
        // Connect, with no files listed.
        if (rootFile.isEmpty()) {
            QCOMPARE(services->boxes.size(), std::size_t(1));
            QVERIFY2(services->boxes[0].prompt.startsWith("Error: "), qPrintable(services->BoxesText()));
            verifyButtons(true, false, false, false);
            QCOMPARE(files()->count(), 0);
            return;
        }
        verifyNoBox();
        verifyButtons(false, true, true, false);
        QCOMPARE(remoteDir(), QStringLiteral("/"));
        const QStringList listed = entries(files());
        QVERIFY2(listed.contains(rootFile), qPrintable(listed.join(", ")));
        // Tells the two roots apart: for "anonymous" welcome.txt has to be listed, while for
        // "skiff", whose rootFile is readme.txt, the right side is false and welcome.txt must be
        // absent.
        QCOMPARE(listed.contains("welcome.txt"), rootFile == "welcome.txt");
    }

    // The URL box takes the secure schemes too: the demo's FTP server with explicit TLS,
    // whose authority the demo run trusts.
    void connectOverTlsListsTheTree()
    {
        const QString port = qEnvironmentVariable("SKIFFTEST_FTPS_PORT");
        if (port.isEmpty())
            QSKIP("the demo's FTPS server needs root");
        // Only the URL changes, and before connectToDemo(), whose click reads it. The buttons and
        // the listing must then come out as they do over plain FTP.
        control<QLineEdit>("txtFTPUrl")->setText(QStringLiteral("ftpes://127.0.0.1:%1/").arg(port));
        connectToDemo();
        QCOMPARE(remoteDir(), QStringLiteral("/"));
        const QStringList listed = entries(files());
        QVERIFY2(listed.contains("welcome.txt"), qPrintable(listed.join(", ")));
    }

    // One long session whose steps build on each other: the selection made for View also serves
    // both Downloads, the chosen.txt saved by the second Download is the source of the later
    // uploads, and the check boxes keep the state an earlier step gave them. Moving a step means
    // checking what the following ones take from it.
    void viewDownloadUploadDelete()
    {
        const QString remoteReadme = Demo::FtpRoot() + "/pub/readme.txt";
        connectToDemo();
        changeRemoteFolder("/pub", "/pub");

        // Refresh lists again with nothing selected, and the file buttons keep their state:
        // View and Delete then ask for a selection.
        select("readme.txt");
        window->Button(16)->click();
        verifyButtons(false, true, true, true);
        window->Button(15)->click();
        window->Button(14)->click();
        QCOMPARE(services->boxes.size(), std::size_t(2));
        QCOMPARE(services->boxes[0].title, QStringLiteral("No selection made."));
        QCOMPARE(services->boxes[0].prompt, QStringLiteral("Please first select a file that you wish to view."));
        QCOMPARE(services->boxes[1].title, QStringLiteral("Nothing to delete"));
        QCOMPARE(services->boxes[1].prompt, QStringLiteral("Please select a file first."));
        // Emptied because verifyNoBox() below demands that no box is recorded, and because the
        // count of two at the deletion starts from here.
        services->boxes.clear();

        // View: a copy in the private temporary folder, opened as a document.
        select("readme.txt");
        window->Button(15)->click();
        verifyNoBox();
        QCOMPARE(services->opened.size(), std::size_t(1));
        const QString copy = services->opened[0].toLocalFile();
        // The folder's name carries the user's id, so user 1000 gets skifftest-1000/readme.txt and
        // users sharing a temporary folder do not meet in it.
        QVERIFY2(copy.endsWith(QStringLiteral("/skifftest-%1/readme.txt").arg(getuid())), qPrintable(copy));
        QCOMPARE(Demo::ReadFile(copy), Demo::ReadFile(remoteReadme));
        // Masks out the three execute bits and expects none of them set: a viewed copy must not be
        // something that can be run.
        QCOMPARE(QFile::permissions(copy) & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QCOMPARE(window->txtErrMsg->toPlainText(), QStringLiteral("File transfer 100% done."));

        // Change the local folder, then Download into it.
        dialogs->folderAnswers.push_back(local.path().toStdString());
        window->Button(11)->click();
        verifyNoBox();
        QCOMPARE(dialogs->folderRequests.back().title,
                 std::string("Please select a new folder to set as the current local folder"));
        // Compared with the canonical path because the system reports the current folder with
        // symbolic links resolved, and the temporary folder may lie behind one.
        QCOMPARE(QDir::currentPath(), QDir(local.path()).canonicalPath());
        QCOMPARE(control<QLineEdit>("txtLocalDir")->text(), QDir::currentPath());
        window->Button(12)->click();
        verifyNoBox();
        QCOMPARE(Demo::ReadFile(local.filePath("readme.txt")), Demo::ReadFile(remoteReadme));

        // Without auto-save a save dialog names the file, and the transfer type is honoured.
        control<QCheckBox>("chkAutoSaveInCurDir")->setChecked(false);
        control<QRadioButton>("optASCII")->setChecked(true);
        dialogs->fileAnswers.push_back(local.filePath("chosen.txt").toStdString());
        window->Button(12)->click();
        verifyNoBox();
        QCOMPARE(dialogs->fileRequests.back().title, std::string("Please specify a filename and location"));
        QCOMPARE(dialogs->fileRequests.back().fileName, std::string("readme.txt"));
        QVERIFY(!dialogs->fileRequests.back().open);
        // This transfer ran in ASCII mode, yet the saved file has to equal the server's byte for
        // byte, line ends included.
        QCOMPARE(Demo::ReadFile(local.filePath("chosen.txt")), Demo::ReadFile(remoteReadme));
        control<QRadioButton>("optBinary")->setChecked(true);

        // Upload into the current remote folder.
        const QString name = QStringLiteral("uploaded-by-skifftest.txt");
        const QByteArray bytes = "uploaded through the FTP page\n";
        QVERIFY(Demo::WriteFile(local.filePath(name), bytes));
        dialogs->fileAnswers.push_back(local.filePath(name).toStdString());
        window->Button(13)->click();
        verifyNoBox();
        // The new name is in the list without a click on Refresh, so the upload itself has to list
        // the folder again.
        QVERIFY(entries(files()).contains(name));
        QCOMPARE(Demo::ReadFile(Demo::FtpRoot() + "/pub/" + name), bytes);

        // Upload elsewhere, answered by an empty input box: no upload, but a fresh listing.
        control<QCheckBox>("chkUploadCurrentDir")->setChecked(false);
        // Only the file dialog gets an answer. The input box that follows finds its queue empty
        // and returns an empty text, which is the case under test.
        dialogs->fileAnswers.push_back(local.filePath("chosen.txt").toStdString());
        window->Button(13)->click();
        verifyNoBox();
        QCOMPARE(services->inputs.back().title, QStringLiteral("Alternate save location"));
        QCOMPARE(services->inputs.back().prompt,
                 QStringLiteral("Please provide a path where the uploaded file is to be placed on the server.\r\n"
                                "You do not need to include the filename or a slash at the end of the path.\r\n"
                                "The filename will be automatically appended to the path you provide"));
        QCOMPARE(services->inputs.back().defaultText, QString());
        QVERIFY(!QFile::exists(Demo::FtpRoot() + "/pub/chosen.txt"));
        QVERIFY(entries(files()).contains(name));

        // An answer names the folder; the file's name is put after it.
        const QString elsewhere = Demo::FtpRoot() + "/pub/docs/chosen.txt";
        // Removes what an earlier run may have left, so that the comparison below can only succeed
        // through this upload.
        QFile::remove(elsewhere);
        services->inputAnswers.push_back("/pub/docs");
        dialogs->fileAnswers.push_back(local.filePath("chosen.txt").toStdString());
        window->Button(13)->click();
        verifyNoBox();
        QCOMPARE(Demo::ReadFile(elsewhere), Demo::ReadFile(remoteReadme));
        // Uploading to /pub/docs must not move the page there; the current remote folder stays
        // /pub.
        QCOMPARE(remoteDir(), QStringLiteral("/pub"));
        // connectBrowseAndDisconnect() expects notes.txt as the only file in docs, so the upload
        // cannot stay.
        QFile::remove(elsewhere);

        // Delete asks first: No keeps the file, Yes deletes it.
        select(name);
        // Taken in order: the first click on Delete uses No, the second uses Yes.
        services->answers = {WindowServices::Answer::No, WindowServices::Answer::Yes};
        window->Button(14)->click();
        QVERIFY(QFile::exists(Demo::FtpRoot() + "/pub/" + name));
        // Selected anew so that the second click does not depend on whether answering No keeps the
        // selection.
        select(name);
        window->Button(14)->click();
        QCOMPARE(services->boxes.size(), std::size_t(2));
        QCOMPARE(services->boxes[1].title, QStringLiteral("Please confirm file deletion"));
        QCOMPARE(services->boxes[1].prompt,
                 "Are you sure you want to delete the selected file, \r\n/pub/" + name +
                     "\r\non the server?\r\nYou will not be able to undelete the file!");
        QCOMPARE(services->boxes[1].buttons, WindowServices::Buttons::YesNoCancel);
        QVERIFY(!QFile::exists(Demo::FtpRoot() + "/pub/" + name));
        QVERIFY(!entries(files()).contains(name));
    }

    void enterOnAFolderOpensIt_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
    }

    void enterOnAFolderOpensIt()
    {
        // The keyboard's double-click: the current entry of the folder list is entered.
        QFETCH(int, key);
        const auto press = [&](const QString& entry) {
            // Searched for at every press, since entering a folder refills the list and the items
            // of the previous listing are gone.
            const auto found = folders()->findItems(entry, Qt::MatchExactly);
            QVERIFY2(!found.isEmpty(), qPrintable(entry + " not in " + entries(folders()).join(", ")));
            folders()->setFocus();
            folders()->setCurrentItem(found.first());
            // Qt tells the two keys apart by code and modifier: the main key is Key_Return without
            // one, the keypad's is Key_Enter with KeypadModifier.
            QTest::keyClick(folders(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            verifyNoBox();
        };
        connectToDemo();
        press("pub");
        QCOMPARE(remoteDir(), QStringLiteral("/pub"));
        QCOMPARE(entries(folders()), QStringList({"..", "docs"}));
        QVERIFY(entries(files()).contains("readme.txt"));
        press("..");
        QCOMPARE(remoteDir(), QStringLiteral("/"));
        QCOMPARE(entries(files()), QStringList({"welcome.txt"}));
        // Other keys keep to the list: Down moves to the next entry.
        folders()->setCurrentRow(0);
        // From row 0, "..", Down leads to row 1, "pub"; the remote folder must stay "/" because
        // moving through the list does not open anything.
        QTest::keyClick(folders(), Qt::Key_Down);
        QCOMPARE(folders()->currentRow(), 1);
        QCOMPARE(remoteDir(), QStringLiteral("/"));
    }

    void deleteConfirmationAnswersNoToEnterAndEsc_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter, on the default button") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }

    void deleteConfirmationAnswersNoToEnterAndEsc()
    {
        // The desktop's real box: "You will not be able to undelete the file!" must not be
        // answered Yes by a key pressed without looking.
        QFETCH(int, key);
        const QString victim = Demo::FtpRoot() + "/pub/keep-me.txt";
        QVERIFY(Demo::WriteFile(victim, "keep me\n"));
        // Set up right after the file is made, so that any check that leaves the test early still
        // takes keep-me.txt out of the server's tree.
        const auto removeVictim = qScopeGuard([&] { QFile::remove(victim); });
        // A second window beside the fixture's, with the desktop's services in place of the
        // scripted ones. select(), files() and verifyNoBox() look at the fixture's window only, so
        // this one's lists are fetched by name below.
        frmHTTP real(Demo::Defaults(), std::make_shared<DesktopServices>());
        real.show();
        QVERIFY(QTest::qWaitForWindowExposed(&real));
        real.Button(9)->click();
        auto* realFolders = real.findChild<QListWidget*>("lbxFolders");
        auto* realFiles = real.findChild<QListWidget*>("lbxFiles");
        doubleClick(realFolders, "pub");
        QCOMPARE(real.findChild<QLineEdit*>("txtRemoteDir")->text(), QStringLiteral("/pub"));
        const auto found = realFiles->findItems("keep-me.txt", Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        realFiles->setCurrentItem(found.first());

        QString title;
        bool defaultIsNo = false;
        bool answered = false;
        QElapsedTimer clock;
        clock.start();
        QTimer watcher;
        // The box runs its own event loop inside the click on Delete, so code after that click
        // cannot answer it. The timer fires within that loop, finds the active modal box and
        // presses the key there, once, as soon as the box is visible.
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && !answered) {
                answered = true;
                title = box->windowTitle();
                // The first half rules out a box with neither a default nor a No button, where
                // both pointers would be null and compare equal.
                defaultIsNo = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::No);
                QTest::keyClick(box, Qt::Key(key));
            } else if (box && clock.elapsed() > 10000) {
                box->done(QMessageBox::Cancel); // never answered Yes
            }
        });
        // Must be running before the click, which does not return until the box is closed.
        watcher.start(20);
        real.Button(14)->click();
        watcher.stop();
        QVERIFY(answered);
        QCOMPARE(title, QStringLiteral("Please confirm file deletion"));
        QVERIFY(defaultIsNo);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(QFile::exists(victim));
        QVERIFY(!realFiles->findItems("keep-me.txt", Qt::MatchExactly).isEmpty());
    }

    // The page reports the error before it asks for a path: one critical box is shown and the
    // input box never appears.
    void changeRemoteFolderBeforeConnectFailsOnTheMissingObject()
    {
        window->Button(17)->click();
        QCOMPARE(services->boxes.size(), std::size_t(1));
        QCOMPARE(services->boxes[0].title, QStringLiteral("Skifftest"));
        QVERIFY2(services->boxes[0].prompt.startsWith("Error: 91\r\n"), qPrintable(services->boxes[0].prompt));
        QCOMPARE(services->boxes[0].icon, WindowServices::Icon::Critical);
        QVERIFY(services->inputs.empty());
    }

    void hostileNamesNeverLeaveTheirFolder()
    {
        // A folder of its own, so that the other tests' listings stay as they are.
        const QString hostile = Demo::FtpRoot() + "/hostile";
        QVERIFY(QDir().mkpath(hostile));
        // On Linux a backslash is an ordinary character in a file name, so this is one file in the
        // folder, named "..\escape.txt", and the server lists it under that name.
        QVERIFY(Demo::WriteFile(hostile + "/..\\escape.txt", "backslash\n"));
        QVERIFY(Demo::WriteFile(hostile + "/run-me.desktop", "[Desktop Entry]\nType=Application\nExec=false\n"));
        QTemporaryDir empty;
        // The local folder becomes an empty one before the Download, so that any file written
        // there shows up in the check below.
        dialogs->folderAnswers.push_back(empty.path().toStdString());
        window->Button(11)->click();
        connectToDemo();
        changeRemoteFolder("/hostile", "/hostile");

        select("..\\escape.txt");
        window->Button(12)->click(); // Download
        window->Button(15)->click(); // View
        // Download and View each refuse the name with a box of their own, hence two boxes from two
        // clicks.
        QCOMPARE(services->boxes.size(), std::size_t(2));
        for (const auto& box : services->boxes) {
            QCOMPARE(box.title, QStringLiteral("Skifftest"));
            QVERIFY2(box.prompt.startsWith("Error: 52\r\n"), qPrintable(box.prompt));
        }
        // Hidden entries are included because a name that begins with a dot would otherwise be
        // passed over.
        QVERIFY(QDir(empty.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // The place the file would reach if the backslash were read as a slash: "../escape.txt",
        // one level above the local folder.
        QVERIFY(!QFile::exists(QDir(empty.path()).filePath("../escape.txt")));

        services->boxes.clear();
        select("run-me.desktop");
        window->Button(15)->click();
        QCOMPARE(services->boxes.size(), std::size_t(1));
        QVERIFY2(services->boxes[0].prompt.startsWith("Error: 70\r\n"), qPrintable(services->boxes[0].prompt));
        QVERIFY(services->opened.empty());
        // A refused file must not leave a copy behind either; the path is the one View would use,
        // such as /tmp/skifftest-1000/run-me.desktop.
        QVERIFY(!QFile::exists(QStringLiteral("%1/skifftest-%2/run-me.desktop").arg(QDir::tempPath()).arg(getuid())));
        QDir(hostile).removeRecursively();
    }

    void downloadAsksBeforeReplacingALocalFile_data()
    {
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<QString>("answer"); // empty: none scripted, the box's default
        QTest::addColumn<bool>("replaced");
        // With no answer scripted, ScriptedServices returns No to a Yes/No box, so closing the box
        // without a choice must keep the local file.
        QTest::newRow("auto-save, default") << true << "" << false;
        QTest::newRow("auto-save, No") << true << "No" << false;
        QTest::newRow("auto-save, Yes") << true << "Yes" << true;
        QTest::newRow("save dialog, default") << false << "" << false;
        QTest::newRow("save dialog, Yes") << false << "Yes" << true;
    }

    void downloadAsksBeforeReplacingALocalFile()
    {
        QFETCH(bool, autoSave);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        // A server may list a name such as ".bashrc" that the local folder holds.
        const QString remote = Demo::FtpRoot() + "/dotfiles";
        const auto removeRemote = qScopeGuard([&] { QDir(remote).removeRecursively(); });
        QVERIFY(QDir().mkpath(remote));
        QVERIFY(Demo::WriteFile(remote + "/.bashrc", "remote\n"));
        QTemporaryDir home;
        // The prompt is compared word for word and names the file under the resolved current
        // folder, so the expected path is made canonical too.
        const QString mine = QDir(home.path()).canonicalPath() + "/.bashrc";
        QVERIFY(Demo::WriteFile(mine, "mine\n"));
        dialogs->folderAnswers.push_back(home.path().toStdString());
        window->Button(11)->click();
        connectToDemo();
        changeRemoteFolder("/dotfiles", "/dotfiles");

        control<QCheckBox>("chkAutoSaveInCurDir")->setChecked(autoSave);
        if (!autoSave)
            dialogs->fileAnswers.push_back(mine.toStdString());
        if (!answer.isEmpty())
            services->answers.push_back(answer == "Yes" ? WindowServices::Answer::Yes : WindowServices::Answer::No);
        select(".bashrc");
        window->Button(12)->click();
        // Exactly one question in both modes: a name picked in the save dialog is confirmed by the
        // page just like one saved automatically.
        QCOMPARE(services->boxes.size(), std::size_t(1));
        QCOMPARE(services->boxes[0].title, QStringLiteral("Please confirm file replacement"));
        QCOMPARE(services->boxes[0].prompt,
                 "The file\r\n" + mine + "\r\nalready exists.\r\nDo you want to replace it?");
        QCOMPARE(services->boxes[0].icon, WindowServices::Icon::Question);
        QCOMPARE(services->boxes[0].buttons, WindowServices::Buttons::YesNo);
        QCOMPARE(Demo::ReadFile(mine), QByteArray(replaced ? "remote\n" : "mine\n"));
    }

    void viewNeverWritesThroughAPlantedLink()
    {
        // Another user's links under the copy's name: one in the shared temporary folder,
        // one in the private folder planted while it was open to everyone's writes.
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        // Moves the temporary folder, which Qt takes from TMPDIR on Unix, into a directory of the
        // test's own, so the links can be laid without touching the real one.
        const SkifflineTest::ScopedEnv tmp("TMPDIR", shared.path().toStdString());
        const QString victim = local.filePath("victim.txt");
        const QString privateVictim = local.filePath("private-victim.txt");
        QVERIFY(Demo::WriteFile(victim, "keep me\n"));
        QVERIFY(Demo::WriteFile(privateVictim, "keep me too\n"));
        const QString folder = shared.filePath(QStringLiteral("skifftest-%1").arg(getuid()));
        QVERIFY(QDir().mkdir(folder));
        // A separate chmod, since the mode of a newly made folder is reduced by the process's
        // umask and would not reliably be 0777.
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QVERIFY(QFile::link(victim, shared.filePath("readme.txt")));
        QVERIFY(QFile::link(privateVictim, folder + "/readme.txt"));

        connectToDemo();
        changeRemoteFolder("/pub", "/pub");
        select("readme.txt");
        window->Button(15)->click();
        verifyNoBox();
        QCOMPARE(Demo::ReadFile(victim), QByteArray("keep me\n"));
        QCOMPARE(Demo::ReadFile(privateVictim), QByteArray("keep me too\n"));
        QCOMPARE(services->opened.size(), std::size_t(1));
        const QFileInfo copy(services->opened[0].toLocalFile());
        // The copy still goes into the prepared folder; View has to put that folder in order and
        // not switch to another.
        QCOMPARE(copy.absolutePath(), folder);
        // The link under the copy's name must have given way to a regular file; had it been
        // followed, private-victim.txt would hold the server's text.
        QVERIFY(!copy.isSymLink());
        QCOMPARE(Demo::ReadFile(copy.filePath()), Demo::ReadFile(Demo::FtpRoot() + "/pub/readme.txt"));
        // Mode 0700 as Qt reports it: the owner's three bits appear a second time as the User
        // flags, because the process runs as the folder's owner. The write access for everyone has
        // to be gone.
        QCOMPARE(QFile::permissions(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                 QFileDevice::WriteUser | QFileDevice::ExeUser);
    }

    void fileDetailsShowTheListedFile()
    {
        connectToDemo();
        changeRemoteFolder("/pub", "/pub");
        select("readme.txt");
        doubleClick(files(), "readme.txt");
        verifyNoBox();
        frmFileDetails* details = frmFileDetails::Instance();
        QVERIFY(details->isVisible());
        QCOMPARE(details->windowTitle(), QStringLiteral("File Details"));
        // The expected date and attributes come from the FTP object's own entry for the file,
        // since they depend on when and how the demo tree was made.
        const auto file = window->FtpObject().Files()->Item(std::string("readme.txt"));
        QCOMPARE(details->txtName->text(), QStringLiteral("readme.txt"));
        QCOMPARE(details->txtSize->text(), QString::number(QFileInfo(Demo::FtpRoot() + "/pub/readme.txt").size()));
        QCOMPARE(details->txtTimeLastWritten->text(), QString::fromStdString(file->TimeLastWritten().ToText()));
        // Without this, two empty texts would satisfy the comparison above.
        QVERIFY(!details->txtTimeLastWritten->text().isEmpty());
        QCOMPARE(details->txtAttributes->text(), QString::fromStdString(file->AttributesString()));
        const QStringList captions = {"Name:", "Time Created:", "Time Last Accessed:", "Time Last Written:", "Size:", "Attributes:"};
        // The captions follow the labels' numbers: Label1_0 is "Name:", Label1_4 is "Size:".
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(details->findChild<QLabel*>(QStringLiteral("Label1_%1").arg(i))->text(), captions[i]);

        // A second file replaces every field in the same window.
        doubleClick(files(), "sample.bin");
        QCOMPARE(frmFileDetails::Instance(), details);
        QCOMPARE(details->txtName->text(), QStringLiteral("sample.bin"));
        QCOMPARE(details->txtSize->text(), QStringLiteral("262144"));
    }

    void fileDetailsOpenOverTheWindow_data()
    {
        QTest::addColumn<bool>("pastTheEdge"); // the window reaches past the screen's right edge
        QTest::newRow("window on the screen") << false;
        QTest::newRow("window past the right edge") << true;
    }

    void fileDetailsOpenOverTheWindow()
    {
        QFETCH(bool, pastTheEdge);
        const QRect room = window->screen()->availableGeometry();
        // Past the edge, only a third of the window's width stays on the screen: with a right edge
        // at 1919 and a width of 900, it starts at 1619 and runs about 600 pixels beyond.
        window->move(pastTheEdge ? room.right() - window->width() / 3 : room.left() + 120, room.top() + 90);
        connectToDemo();
        changeRemoteFolder("/pub", "/pub");
        doubleClick(files(), "readme.txt");
        verifyNoBox();
        frmFileDetails* details = frmFileDetails::Instance();
        QVERIFY(details->isVisible());
        const QRect placed = details->frameGeometry();
        const QRect main = window->frameGeometry();
        QVERIFY(room.contains(placed));
        if (pastTheEdge) {
            // Centred over such a window, the details would leave the screen, so they are expected
            // flush with its right edge while still overlapping the main window.
            QCOMPARE(placed.right(), room.right());
            QVERIFY(main.intersects(placed));
        } else {
            QCOMPARE(placed.center(), main.center());
        }

        // Where the user puts it, it stays for the next file.
        const QPoint moved = placed.topLeft() + QPoint(-40, 30);
        // Goes left and down, away from both the centre and the right edge, so a window placed
        // anew for the next file would be noticed. pos() and the frame's top left corner both
        // include the frame, which makes them comparable.
        details->move(moved);
        doubleClick(files(), "sample.bin");
        QCOMPARE(frmFileDetails::Instance(), details);
        QCOMPARE(details->pos(), moved);
    }
};

// Supplies main() with a QApplication and runs the private slots as tests, feeding each from its
// _data slot where there is one. The moc include after it is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(tst_FtpBrowser)
#include "tst_FtpBrowser.moc"
