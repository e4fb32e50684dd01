// Dialogs in a Qt program: with a QApplication the library's dialogs are Qt's. Uploads (PUT)
// the file chosen in the open dialog.
// Usage: dialogs_qt URL [--pick FILE]
//   --pick answers the dialog with FILE after a moment, as a user would, for unattended runs.
#include <Skiffline/Skiffline.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <iostream>
#include <string>

// Answers the first file dialog by typing file into its name field and accepting it, as a
// user would; cancels any dialog still open after ten seconds.
void pickWhenAsked(const QString& file)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, file, ticks = 0]() mutable {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* name = modal ? modal->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (name && modal->isVisible()) {
            name->setText(file);
            modal->accept();
            poll->stop();
        } else if (++ticks > 200) {
            if (modal)
                modal->reject();
            poll->stop();
        }
    });
    poll->start(50);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--pick")) {
        std::cerr << "usage: dialogs_qt URL [--pick FILE]\n";
        return 2;
    }
    if (argc == 4)
        pickWhenAsked(QString::fromLocal8Bit(argv[3]));
    try {
        Skiffline::HTTP http;
        http.Connect(argv[1]);
        http.OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_PUT);
        // No file named: Qt's open dialog asks, modal, running its own event loop.
        const std::string path = http.FileDialog({}, "Upload which file?", "All Files|*.*", {}, {}, true);
        if (path.empty()) {
            std::cout << "cancelled\n";
            return 0;
        }
        http.Upload(path);
        std::cout << "uploaded " << path << ": "
                  << http.QueryInfo(Skiffline::SKL_HTTP_QUERY_STATUS_CODE).ToText() << "\n";
        http.Disconnect();
    } catch (const Skiffline::Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
