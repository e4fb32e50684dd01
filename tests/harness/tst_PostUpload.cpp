// The "POST Sample" and "Upload Sample" pages, against the demo web server and its form handler.
#include "HarnessWindowTest.h"

#include "../support/RefusedPort.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// Drives the POST and upload pages through their own buttons and compares what the window shows
// with what the demo server received. Each test or table row gets its own window from init, while
// the temporary folder with the files to upload is shared by the whole run. File dialogs are
// scripted: a test queues the answer in dialogs->fileAnswers before it clicks, and the request can
// be read back afterwards. Message boxes are collected in services->boxes, which the tests expect
// to stay empty.
class tst_PostUpload : public HarnessWindowTest {
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so a missing server is
        // reported once and not by every test.
        if (!Demo::Available())
            QFAIL(Demo::kMissing);
        QVERIFY(folder.isValid());
    }

    void init()
    {
        QVERIFY(openWindow());
    }

    void cleanup()
    {
        closeWindow();
    }

    void postShowsTheFieldsTheHandlerGotAndKeepsTheMessageLine()
    {
        window->SSTab1->setCurrentIndex(1);
        // A marker text: it must still be there after the successful POST.
        window->txtErrMsg->setPlainText("earlier");
        control<QPushButton>("cmdPost")->click();
        const QString answer = control<QPlainTextEdit>("txtPostResults")->toPlainText();
        QVERIFY2(answer.contains("<li>search = skiffline</li>"), qPrintable(answer));
        QVERIFY2(answer.contains("<li>VTI-GROUP = 0</li>"), qPrintable(answer));
        QCOMPARE(messageLine(), QStringLiteral("earlier"));
        QVERIFY(services->boxes.empty());

        // A failed POST reports in the message line and leaves the answer in place.
        control<QLineEdit>("txtPostURL")->setText(QStringLiteral("http://127.0.0.1:%1/search/results").arg(SkifflineTest::RefusedPort().port()));
        control<QPushButton>("cmdPost")->click();
        QVERIFY2(messageLine().startsWith("Error: 12029 - "), qPrintable(messageLine()));
        // The answer of the first POST is compared in full, so neither clearing nor appending
        // would pass.
        QCOMPARE(control<QPlainTextEdit>("txtPostResults")->toPlainText(), answer);
        QVERIFY(services->boxes.empty());
    }

    void chooseFile_data()
    {
        QTest::addColumn<QString>("fileName"); // empty: the dialog is cancelled
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("uploadEnabled");
        QTest::addColumn<QString>("message");
        QTest::newRow("existing file") << "chosen.txt" << true << true << QString();
        QTest::newRow("missing file") << "missing.txt" << false << false << "No file specified.";
        // This file does exist, yet it is treated like a missing one: the upload stays disabled
        // and the same message appears.
        QTest::newRow("hidden file") << ".hidden" << true << false << "No file specified.";
        QTest::newRow("cancelled") << QString() << false << false << QString();
    }

    void chooseFile()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, create);
        QFETCH(bool, uploadEnabled);
        QFETCH(QString, message);
        const QString path = fileName.isEmpty() ? QString() : folder.filePath(fileName);
        if (create)
            QVERIFY(Demo::WriteFile(path, "chosen\n"));
        auto* url = control<QLineEdit>("txtUploadURL");
        // Stands for an address the user typed, which only an accepted file may replace.
        url->setText("http://typed.invalid/elsewhere");
        // The answer has to be queued before the click, because the dialog is asked for during it.
        // With nothing queued the dialog counts as cancelled.
        if (!path.isEmpty())
            dialogs->fileAnswers.push_back(path.toStdString());

        window->Button(8)->click();
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QCOMPARE(dialogs->fileRequests.size(), std::size_t(1));
        QCOMPARE(dialogs->fileRequests[0].title, std::string("Please select a file to upload"));
        QVERIFY(dialogs->fileRequests[0].open);
        // The path is shown even when the file is not accepted. After a cancelled dialog the field
        // is empty, which equals the null path.
        QCOMPARE(control<QLineEdit>("txtUploadFIleName")->text(), path);
        QCOMPARE(window->Button(7)->isEnabled(), uploadEnabled);
        QCOMPARE(messageLine(), message);
        // An accepted file adds its bare name to the default upload address, so ".../junk" becomes
        // ".../junk/chosen.txt".
        QCOMPARE(url->text(), uploadEnabled ? Demo::Defaults().UploadUrl() + "/" + fileName
                                            : QStringLiteral("http://typed.invalid/elsewhere"));
    }

    void upload_data()
    {
        QTest::addColumn<bool>("put");
        QTest::newRow("POST") << false;
        QTest::newRow("PUT") << true;
    }

    void upload()
    {
        QFETCH(bool, put);
        const QString name = put ? "put-upload.bin" : "post-upload.bin";
        QByteArray bytes;
        // Numbers 0 to 19999 with one separator each make 88890 digits plus 20000 separators,
        // 108890 bytes. As the numbers run on, a lost, repeated or swapped block would show in the
        // comparison. PUT and POST use different separators, so their contents differ.
        for (int i = 0; i < 20000; ++i)
            bytes += QByteArray::number(i) + (put ? '\n' : ' ');
        QVERIFY(Demo::WriteFile(folder.filePath(name), bytes));
        // Removes the result of an earlier run, which would otherwise let the PUT comparison pass
        // without any transfer.
        QFile::remove(Demo::HttpRoot() + "/junk/" + name);

        window->SSTab1->setCurrentIndex(2);
        dialogs->fileAnswers.push_back(folder.filePath(name).toStdString());
        window->Button(8)->click();
        control<QCheckBox>("chkUsePUT")->setChecked(put);
        auto* response = control<QLineEdit>("txtUploadResponse");
        // A marker that shows whether the upload wrote to the response field.
        response->setText("untouched");
        window->Button(7)->click();

        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        // Checked straight after the click, so the whole transfer has to finish within the click
        // handler.
        QCOMPARE(messageLine(), QStringLiteral("File transfer 100% done."));
        if (put) {
            // PUT is proved by the stored file, byte for byte, and must leave the response field
            // alone.
            QCOMPARE(Demo::ReadFile(Demo::HttpRoot() + "/junk/" + name), bytes);
            QCOMPARE(response->text(), QStringLiteral("untouched"));
        } else {
            // POST is proved by the handler's own count: "Received 108890 bytes for
            // /junk/post-upload.bin."
            QCOMPARE(response->text(),
                     QStringLiteral("Received %1 bytes for /junk/%2.").arg(bytes.size()).arg(name));
        }
    }
};

QTEST_MAIN(tst_PostUpload)
#include "tst_PostUpload.moc"
