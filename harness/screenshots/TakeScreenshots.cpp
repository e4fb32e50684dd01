// Takes the screenshots of docs/screenshots/: runs Skifftest's window against the demo servers
// (ports from SKIFFTEST_HTTP_PORT and SKIFFTEST_FTP_PORT), drives each page through its main
// path, a Save through the real save dialog and a help caption, and saves one PNG each into
// the folder given as the only argument.
//
//   scripts/demo-servers.sh start /tmp/demo --http-port 8080 --ftp-port 2121
//   scripts/demo-servers.sh env /tmp/demo -- xvfb-run -a -s "-screen 0 1024x768x24" \
//       build/harness/skifftest_screenshots docs/screenshots
//
// The FTP page shows the current directory; docs/screenshots/ is taken from /tmp. The transfer
// and the pop-up are read from the screen, as the X server shows them; the pages are rendered
// from the window.
#include "DefaultAddresses.h"
#include "DesktopServices.h"
#include "frmHTTP.h"
#include "frmPopup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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

// What the screen shows in area.
QPixmap fScreen(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect shown = area & screen->geometry();
    return screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
}

// Saves the resource of the HTTP page through the real save dialog, answered with path, and
// takes what the screen shows of the window when the progress first reaches half.
QPixmap fSaveInProgress(frmHTTP& window, const QString& path)
{
    QPixmap shot;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer dialogShown;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && clock.elapsed() > 20000) {
            modal->close();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // Answered after a moment on the screen, as a user's answer takes one.
            if (!dialogShown.isValid()) {
                dialogShown.start();
            } else if (dialogShown.elapsed() >= 500) {
                // Typed into the name box, as a user does (the box has the focus, where
                // selectFile() leaves it alone).
                const QFileInfo chosen(path);
                dialog->setDirectory(chosen.absolutePath());
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(chosen.fileName());
                // Its own checks may ask a question, which this timer answers: accept from
                // outside the timer's call.
                QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
                dialogShown.invalidate();
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
        }
    });
    answerer.start(50);
    const QRegularExpression progress(QStringLiteral("^File transfer ([0-9.]+)% done\\.$"));
    const auto watch = QObject::connect(window.txtErrMsg, &QPlainTextEdit::textChanged, [&] {
        const auto match = progress.match(window.txtErrMsg->toPlainText());
        if (shot.isNull() && match.hasMatch() && match.captured(1).toDouble() >= 50)
            shot = fScreen(window.frameGeometry());
    });
    sClick(window, "cmdButtons_4"); // Save
    QObject::disconnect(watch);
    return shot;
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

    // The help of "Execution Steps:", clicked on its caption.
    auto* steps = window.findChild<QGroupBox*>(QStringLiteral("Frame3"));
    const QPoint caption(30, 6);
    QCursor::setPos(steps->mapToGlobal(caption));
    QTest::mouseClick(steps, Qt::LeftButton, {}, caption);
    QTest::qWait(300);
    saved = fScreen(window.frameGeometry() | frmPopup::Instance()->frameGeometry())
                .save(folder.filePath("help-popup.png")) &&
            saved;
    frmPopup::Instance()->close();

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

    // A Save of the binary file, half done.
    window.SSTab1->setCurrentIndex(0);
    sClick(window, "cmdButtons_2"); // End
    auto* url = window.findChild<QLineEdit*>(QStringLiteral("txtURL"));
    url->setText(url->text().section('/', 0, 0) + QStringLiteral("/sample.bin"));
    sClick(window, "cmdButtons_1"); // Start
    QTest::qWait(200);
    const QTemporaryDir downloads;
    const QPixmap transfer = fSaveInProgress(window, downloads.filePath(QStringLiteral("sample.bin")));
    saved = !transfer.isNull() && transfer.save(folder.filePath("transfer-in-progress.png")) && saved;

    window.close();
    return saved ? 0 : 1;
}
