// Takes the screenshots of docs/screenshots/: runs Skifftest's window against the demo servers
// (ports from SKIFFTEST_HTTP_PORT and SKIFFTEST_FTP_PORT), drives each page through its main
// path and saves one PNG per page into the folder given as the only argument.
//
//   scripts/demo-servers.sh start /tmp/demo
//   scripts/demo-servers.sh env /tmp/demo -- xvfb-run -a -s "-screen 0 1024x768x24" \
//       build/harness/skifftest_screenshots docs/screenshots
#include "DefaultAddresses.h"
#include "DesktopServices.h"
#include "frmHTTP.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

namespace {

void sClick(frmHTTP& window, const char* name)
{
    if (auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name)))
        button->click();
}

bool fSave(frmHTTP& window, int tab, const QString& file)
{
    window.SSTab1->setCurrentIndex(tab);
    QTest::qWait(200);
    return window.grab().save(file);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: skifftest_screenshots FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QString problem;
    const DefaultAddresses defaults = DefaultAddresses::FromCommandLine(app.arguments().mid(0, 1), &problem);
    frmHTTP window(defaults, std::make_shared<DesktopServices>());
    window.show();
    QTest::qWait(300);

    bool saved = true;
    sClick(window, "cmdButtons_1"); // Start
    auto* combo = window.findChild<QComboBox*>(QStringLiteral("cbxQueryOptions"));
    combo->setCurrentIndex(22);
    emit combo->activated(22);
    saved = fSave(window, 0, folder.filePath("http-sample.png")) && saved;

    window.findChild<QPushButton*>(QStringLiteral("cmdPost"))->click();
    saved = fSave(window, 1, folder.filePath("post-sample.png")) && saved;

    saved = fSave(window, 2, folder.filePath("upload-sample.png")) && saved;

    sClick(window, "cmdButtons_9"); // Connect
    auto* folders = window.findChild<QListWidget*>(QStringLiteral("lbxFolders"));
    const auto pub = folders->findItems(QStringLiteral("pub"), Qt::MatchExactly);
    if (!pub.isEmpty())
        emit folders->itemDoubleClicked(pub.first());
    auto* files = window.findChild<QListWidget*>(QStringLiteral("lbxFiles"));
    if (files->count() > 0)
        files->setCurrentRow(0);
    saved = fSave(window, 3, folder.filePath("ftp-sample.png")) && saved;
    window.close();
    return saved ? 0 : 1;
}
