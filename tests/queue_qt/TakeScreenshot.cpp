// Takes the guide's screenshot of the transfer window (docs/screenshots/queue-qt.png): four
// files of nginx done, two slow ones under way and one cancelled, read from the screen as
// the X server shows it. The servers are the HTTP fixture's (their state folder in
// SKIFFLINE_HTTP_ENV); the only argument is the PNG to write.
//
//   /usr/bin/python3 tests/servers/http/http_servers.py start /tmp/shot-env
//   SKIFFLINE_HTTP_ENV=/tmp/shot-env xvfb-run -a -s "-screen 0 1024x768x24" \
//       build/tests/queue_qt/queue_qt_screenshot docs/screenshots/queue-qt.png
//   /usr/bin/python3 tests/servers/http/http_servers.py stop /tmp/shot-env
#include "QueueWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

QString stateValue(const char* name)
{
    QFile file(QDir(qEnvironmentVariable("SKIFFLINE_HTTP_ENV")).filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 || stateValue("nginx_port").isEmpty()) {
        std::fprintf(stderr, "usage: SKIFFLINE_HTTP_ENV=STATE queue_qt_screenshot FILE.png\n");
        return 2;
    }
    const QString nginx = "http://127.0.0.1:" + stateValue("nginx_port");
    const QString script = "http://127.0.0.1:" + stateValue("script_port");
    QTemporaryDir folder;
    QueueWindow window(folder.path(), nginx + "/dav/");
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const QStringList files = {"page.html", "text10000.txt", "archive.zip", "empty.txt"};
    QStringList urls;
    for (const QString& file : files)
        urls << nginx + "/" + file;
    urls << script + "/trickle/report-2026.pdf?size=400000&piece=1000&every=10"
         << script + "/trickle/photos.tar?size=900000&piece=1000&every=10"
         << script + "/trickle/video.mkv?size=2000000&piece=1000&every=10";
    window.addUrls(urls.join('\n'));
    QTest::qWait(300);
    window.queue().Cancel(7);
    QTest::qWait(1200);
    const QRect area = window.frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
