// Skifftest: the graphical test program of Skiffline.
#include "DefaultAddresses.h"
#include "DesktopServices.h"
#include "frmHTTP.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Skifftest"));

    QString problem;
    const DefaultAddresses defaults = DefaultAddresses::FromCommandLine(app.arguments(), &problem);
    // Checked before the window is built, so a bad command line ends with status 2 and starts no
    // HTTP object.
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "Skifftest: %s\nUsage: Skifftest [--http-port PORT] [--ftp-port PORT]\n",
                     qPrintable(problem));
        return 2;
    }

    // Declared after app, so it is destroyed first; widgets must not outlive the QApplication.
    frmHTTP window(defaults, std::make_shared<DesktopServices>());
    window.show();
    return app.exec();
}
