// Transfers in a window: queue_qt FOLDER UPLOAD-URL [URL...] downloads the URLs given (and
// those pasted later) into FOLDER and uploads files dropped on the window below UPLOAD-URL.
#include "QueueWindow.h"

#include <QApplication>
#include <QStringList>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::cerr << "usage: queue_qt FOLDER UPLOAD-URL [URL...]\n";
        return 2;
    }
    QueueWindow window(args[1], args[2]);
    window.addUrls(args.mid(3).join('\n'));
    window.show();
    return app.exec();
}
