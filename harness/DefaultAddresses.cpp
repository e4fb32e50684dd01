/*
 * Works out the two demo server ports once, at start, and builds every default address from them.
 * FromCommandLine takes each port from its option, the environment or the constant, and checks it
 * before an object is made from it. The address methods only format the stored ports.
 */
#include "DefaultAddresses.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>

namespace {

// The port in text, or 0 when it is none.
int fPort(const QString& text)
{
    // Text that is no whole number, such as "80a", leaves ok false; " 8080 " passes because it is
    // trimmed first. 0 can mark failure since it is no valid port here.
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

} // namespace

DefaultAddresses::DefaultAddresses(int httpPort, int ftpPort)
    : m_httpPort(httpPort), m_ftpPort(ftpPort)
{
}

DefaultAddresses DefaultAddresses::FromCommandLine(const QStringList& arguments, QString* problem)
{
    QCommandLineParser parser;
    const QCommandLineOption http("http-port", "Port of the demo web server.", "port");
    const QCommandLineOption ftp("ftp-port", "Port of the demo FTP server.", "port");
    parser.addOptions({http, ftp});
    // parse() reports a bad option through errorText(), where process() would end the program.
    if (!parser.parse(arguments)) {
        *problem = parser.errorText();
        return {};
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A given option wins even when its value is empty: the environment is then not consulted and
    // the constant applies.
    const QString httpText = parser.isSet(http) ? parser.value(http)
                                                : env.value("SKIFFTEST_HTTP_PORT");
    const QString ftpText = parser.isSet(ftp) ? parser.value(ftp) : env.value("SKIFFTEST_FTP_PORT");
    const int httpPort = httpText.isEmpty() ? kDefaultHttpPort : fPort(httpText);
    const int ftpPort = ftpText.isEmpty() ? kDefaultFtpPort : fPort(ftpText);
    // If both are bad, the message names the HTTP value. With "70000" fPort gives 0 and that text
    // is quoted. *problem is written only on failure.
    if (httpPort == 0 || ftpPort == 0) {
        *problem = QStringLiteral("Not a port number: %1").arg(httpPort == 0 ? httpText : ftpText);
        return {};
    }
    return DefaultAddresses(httpPort, ftpPort);
}

QString DefaultAddresses::fHttpBase() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_httpPort);
}

QString DefaultAddresses::HttpResource() const
{
    return fHttpBase() + "/index.html";
}

QString DefaultAddresses::PostUrl() const
{
    return "http://" + fHttpBase() + "/search/results";
}

QString DefaultAddresses::PostArguments() const
{
    return QStringLiteral("search=skiffline&VTI-GROUP=0");
}

QString DefaultAddresses::UploadUrl() const
{
    return "http://" + fHttpBase() + "/junk";
}

QString DefaultAddresses::FtpUrl() const
{
    return QStringLiteral("ftp://127.0.0.1:%1/").arg(m_ftpPort);
}

QString DefaultAddresses::ContactName() const
{
    return QStringLiteral("The Skiffline project");
}

QString DefaultAddresses::ContactUrl() const
{
    return "http://" + fHttpBase() + "/";
}
