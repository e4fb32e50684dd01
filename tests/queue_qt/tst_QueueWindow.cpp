// The guide's transfer window (examples/queue_qt) under the offscreen platform, against nginx
// and the scripted server of the HTTP fixture (SKIFFLINE_HTTP_ENV): pasted URLs become rows
// that end Done or Failed with the files saved, progress moves, a cancel ends one transfer,
// the window answers input while transfers run, and dropped files are uploaded.
#include "QueueWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A value of the fixture's state folder (one file per value).
QString stateValue(const char* name)
{
    QFile file(QDir(qEnvironmentVariable("SKIFFLINE_HTTP_ENV")).filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString nginx(const QString& path) { return "http://127.0.0.1:" + stateValue("nginx_port") + path; }
QString script(const QString& path) { return "http://127.0.0.1:" + stateValue("script_port") + path; }

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The longest pause between two ticks of a 10 ms timer while it lives: how long the window
// could not answer.
class Heartbeat {
public:
    Heartbeat()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_timer.start(10);
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace

class tst_QueueWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QueueWindow> window;

    QTableWidget* table() { return window->table(); }
    QString state(int row) { return table()->item(row, QueueWindow::StateColumn)->text(); }
    QString name(int row) { return table()->item(row, QueueWindow::NameColumn)->text(); }
    QProgressBar* bar(int row)
    {
        return qobject_cast<QProgressBar*>(table()->cellWidget(row, QueueWindow::ProgressColumn));
    }
    QPushButton* cancel(int row)
    {
        return qobject_cast<QPushButton*>(table()->cellWidget(row, QueueWindow::CancelColumn));
    }
    // Pastes text into the box and clicks Download, as a user does.
    void paste(const QString& text)
    {
        auto* box = window->findChild<QPlainTextEdit*>("urls");
        box->setPlainText(text);
        QTest::mouseClick(window->findChild<QPushButton*>("add"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        if (stateValue("nginx_port").isEmpty())
            QSKIP("SKIFFLINE_HTTP_ENV names no running servers: run through ctest");
    }

    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        window = std::make_unique<QueueWindow>(folder->path(), nginx("/dav/"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        window.reset(); // cancels what still runs and joins the queue's thread
        folder.reset();
    }

    void pastedUrlsBecomeRowsThatEnd()
    {
        const QString docroot = stateValue("docroot");
        const QStringList names = {"text10000.txt", "archive.zip", "page.html"};
        QStringList urls;
        for (const QString& file : names)
            urls << nginx("/" + file);
        urls << nginx("/absent-from-the-window.bin") << "";
        paste(urls.join('\n'));
        QCOMPARE(table()->rowCount(), 4); // at once, before any event
        QCOMPARE(window->findChild<QPlainTextEdit*>("urls")->toPlainText(), QString());
        for (int row = 0; row < 3; ++row) {
            QTRY_COMPARE_WITH_TIMEOUT(state(row), QString("Done"), 20000);
            QCOMPARE(name(row), names[row]);
            QCOMPARE(bar(row)->value(), bar(row)->maximum());
            QVERIFY(!cancel(row)->isEnabled());
            QCOMPARE(fileBytes(QDir(folder->path()).filePath(names[row])),
                     fileBytes(QDir(docroot).filePath(names[row])));
        }
        QTRY_VERIFY_WITH_TIMEOUT(state(3).startsWith("Failed: "), 20000);
        QVERIFY2(state(3).contains("404"), qPrintable(state(3)));
    }

    void progressMovesACancelEndsOneAndTheWindowAnswersMeanwhile()
    {
        Heartbeat heartbeat;
        // Two slow bodies of 200 pieces of 1,000 bytes, one every 20 ms: four seconds each.
        const QString slow = script("/trickle?size=200000&piece=1000&every=20");
        paste(slow + "\n" + slow + "&again");
        QCOMPARE(table()->rowCount(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(bar(0)->value() > 0, 10000);
        const int first = bar(0)->value();
        QTRY_VERIFY_WITH_TIMEOUT(bar(0)->value() > first, 10000);
        QCOMPARE(state(0), QString("Running"));

        // A click meanwhile is answered at once: a new row, which ends while the slow ones run.
        QElapsedTimer answered;
        answered.start();
        paste(nginx("/page.html"));
        QCOMPARE(table()->rowCount(), 3);
        QVERIFY(answered.elapsed() < 1000);
        QTRY_COMPARE_WITH_TIMEOUT(state(2), QString("Done"), 10000);
        QCOMPARE(state(0), QString("Running"));

        QTest::mouseClick(cancel(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(state(0), QString("Cancelled"), 5000);
        QVERIFY(!cancel(0)->isEnabled());
        QVERIFY(bar(0)->value() < bar(0)->maximum());
        // The other one was not touched by that cancel.
        QVERIFY(state(1) == "Running" || state(1) == "Done");
        QVERIFY(cancel(1)->isEnabled() || state(1) == "Done");
        QVERIFY2(heartbeat.longest() < 500,
                 qPrintable(QString("the window stood still for %1 ms").arg(heartbeat.longest())));
    }

    void droppedFilesAreUploaded()
    {
        QByteArray data(50000, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        const QString fileName = QString("dropped-%1.bin").arg(QRandomGenerator::global()->generate());
        const QString local = QDir(folder->path()).filePath(fileName);
        {
            QFile file(local);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(local)});
        const QPoint at = window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QCOMPARE(table()->rowCount(), 1);
        QCOMPARE(name(0), fileName + " (upload)");
        QTRY_COMPARE_WITH_TIMEOUT(state(0), QString("Done"), 20000);
        const QString stored = QDir(stateValue("docroot")).filePath("dav/" + fileName);
        QCOMPARE(fileBytes(stored), data);
        QFile::remove(stored);
    }
};

QTEST_MAIN(tst_QueueWindow)
#include "tst_QueueWindow.moc"
