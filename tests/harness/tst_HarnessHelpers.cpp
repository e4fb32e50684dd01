// The harness's own helpers: the private temporary folder, the local-name check, the viewable
// copy, the progress text and the ports of the default addresses.
#include "DefaultAddresses.h"
#include "LocalFiles.h"
#include "MessageTexts.h"

#include <Skiffline/Error.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Checks the helpers by tables: Qt Test runs the _data twin of a test first, then calls the test
// once per row, and QFETCH reads the row's columns by name. Calls that may throw go through
// errorNumber, so a row can state its outcome as a number, with 0 for success. The tests that
// touch files work in a fresh QTemporaryDir for each row. Environment variables and the default
// locale belong to the whole process, so a value set for one row stays in force for later ones
// until something changes it.
class tst_HarnessHelpers : public QObject {
    Q_OBJECT

    static int errorNumber(const std::function<void()>& call)
    {
        // Other exception types pass through, so they cannot be mistaken for an expected number.
        try {
            call();
        } catch (const Skiffline::Error& error) {
            return error.Number();
        }
        return 0;
    }

    // Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask
    // drops the file type bits: a regular file with st_mode 0100600 gives 0600.
    static mode_t modeOf(const QString& path)
    {
        struct stat info {};
        lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    }

private slots:
    void tempFolder_data()
    {
        QTest::addColumn<QString>("before"); // what the name holds before the call
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << "missing" << 0;
        // A folder that is too open is accepted, but must come back tightened to 0700; a link or a
        // file under the name is an error instead.
        QTest::newRow("open to others") << "folder 0755" << 0;
        QTest::newRow("symbolic link") << "symlink" << 75;
        QTest::newRow("file") << "file" << 75;
    }

    void tempFolder()
    {
        QFETCH(QString, before);
        QFETCH(int, error);
        QTemporaryDir tmp;
        const QByteArray saved = qgetenv("TMPDIR");
        // The expected folder lies inside tmp, so the helper has to follow TMPDIR, and whatever it
        // creates disappears with tmp at the end of the row.
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        // The name carries the user id, for example skifftest-1000 for user 1000.
        const QString folder = tmp.filePath(QStringLiteral("skifftest-%1").arg(getuid()));
        QTemporaryDir elsewhere;
        if (before == "folder 0755") {
            QVERIFY(QDir().mkdir(folder));
            // The mode is set explicitly because the one mkdir gives depends on the umask of the
            // process.
            QVERIFY(chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        } else if (before == "symlink") {
            // The link leads to a real, usable directory, so a helper that merely followed it
            // would succeed and fail this row.
            QVERIFY(QFile::link(elsewhere.path(), folder));
        } else if (before == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QString result;
        QCOMPARE(errorNumber([&] { result = LocalFiles::fTempFolder(); }), error);
        qputenv("TMPDIR", saved);
        if (error == 0) {
            QCOMPARE(result, folder + "/");
            QCOMPARE(modeOf(folder), mode_t(0700));
        }
    }

    void localNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "readme.txt" << true;
        // An empty name passes this check; a caller that needs a name has to test for that itself.
        QTest::newRow("empty") << "" << true;
        // Two dots are refused only as the whole name, not as part of a longer one.
        QTest::newRow("dots inside") << "a..b.txt" << true;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "../etc/passwd" << false;
        QTest::newRow("backslash") << "..\\up.txt" << false;
        // The explicit length 3 keeps the NUL and the b. Without it the string would end at the
        // NUL and become the harmless name "a".
        QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << false;
        QTest::newRow("CR LF") << "a\r\nb" << false;
    }

    void localNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(errorNumber([&] { LocalFiles::sCheckLocalName(name); }), accepted ? 0 : 52);
    }

    void viewableCopies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("refused");
        QTest::newRow("text") << "notes.txt" << QByteArray("plain text\n") << false;
        QTest::newRow("script") << "tool.sh" << QByteArray("#!/bin/sh\necho hi\n") << false;
        QTest::newRow("launcher") << "app.desktop" << QByteArray("[Desktop Entry]\nType=Application\nExec=sh\n") << true;
        // Same content as the row above but no suffix, so the refusal has to come from what the
        // file contains.
        QTest::newRow("launcher without its suffix") << "app" << QByteArray("[Desktop Entry]\nType=Application\nExec=sh\n") << true;
    }

    void viewableCopies()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, refused);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the content to disk before the helper looks at the file.
        file.close();
        // Starting at 0755 makes the later check for 0600 prove that the execute bits and the
        // access of others were taken away.
        QVERIFY(chmod(QFile::encodeName(path).constData(), 0755) == 0);
        QCOMPARE(errorNumber([&] { LocalFiles::sMakeViewable(path); }), refused ? 70 : 0);
        // A refused copy must be gone after the call, while an accepted one stays under the same
        // path.
        QCOMPARE(QFile::exists(path), !refused);
        if (!refused)
            QCOMPARE(modeOf(path), mode_t(0600));
    }

    void progressText_data()
    {
        QTest::addColumn<float>("factor");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0f << "File transfer 100% done.";
        // The float nearest to 33.33 is slightly off, about 33.330002, so the text has to be
        // rounded to two places; the other rows show that trailing zeros are dropped.
        QTest::newRow("two places") << 33.33f << "File transfer 33.33% done.";
        QTest::newRow("below one") << 0.5f << "File transfer 0.5% done.";
        QTest::newRow("zero") << 0.0f << "File transfer 0% done.";
    }

    void progressText()
    {
        QFETCH(float, factor);
        QFETCH(QString, text);
        // Fixes the decimal sign to a point, whatever locale the machine running the test uses.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(MessageTexts::fProgressText(factor), text);
    }

    void ports_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("ftp");
        QTest::addColumn<bool>("refused");
        QTest::newRow("defaults") << QStringList() << QByteArray() << "127.0.0.1:8080/index.html"
                                  << "ftp://127.0.0.1:2121/" << false;
        QTest::newRow("environment") << QStringList() << QByteArray("9001") << "127.0.0.1:9001/index.html"
                                     << "ftp://127.0.0.1:2121/" << false;
        // With both sources given, the option's 9002 beats the 9001 from the environment.
        QTest::newRow("options win") << QStringList({"--http-port", "9002", "--ftp-port", "9003"})
                                     << QByteArray("9001") << "127.0.0.1:9002/index.html"
                                     << "ftp://127.0.0.1:9003/" << false;
        // 70000 is above 65535, the highest port number. The call must report a problem and still
        // return the default address.
        QTest::newRow("no port") << QStringList({"--http-port", "70000"}) << QByteArray()
                                 << "127.0.0.1:8080/index.html" << "ftp://127.0.0.1:2121/" << true;
    }

    void ports()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, environment);
        QFETCH(QString, resource);
        QFETCH(QString, ftp);
        QFETCH(bool, refused);
        // Clears a value inherited from the shell, which would change the expected FTP address.
        qunsetenv("SKIFFTEST_FTP_PORT");
        if (environment.isEmpty())
            qunsetenv("SKIFFTEST_HTTP_PORT");
        else
            qputenv("SKIFFTEST_HTTP_PORT", environment);
        QString problem;
        const DefaultAddresses defaults =
            DefaultAddresses::FromCommandLine(QStringList("Skifftest") + arguments, &problem);
        QCOMPARE(!problem.isEmpty(), refused);
        QCOMPARE(defaults.HttpResource(), resource);
        QCOMPARE(defaults.FtpUrl(), ftp);
        QCOMPARE(defaults.UploadUrl(), resource.section('/', 0, 0).prepend("http://") + "/junk");
    }
};

QTEST_MAIN(tst_HarnessHelpers)
#include "tst_HarnessHelpers.moc"
