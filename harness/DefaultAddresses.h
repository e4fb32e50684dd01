// The default addresses of Skifftest's pages: the local demo servers that scripts/run.sh starts.
#pragma once

#include <QString>
#include <QStringList>

class DefaultAddresses {
public:
    static constexpr int kDefaultHttpPort = 8080;
    static constexpr int kDefaultFtpPort = 2121;

    // The defaults for a web server on httpPort and an FTP server on ftpPort of 127.0.0.1.
    DefaultAddresses(int httpPort = kDefaultHttpPort, int ftpPort = kDefaultFtpPort);

    // The ports from the options --http-port and --ftp-port of arguments (the program's
    // arguments, the program's name first), else from SKIFFTEST_HTTP_PORT and SKIFFTEST_FTP_PORT,
    // else 8080 and 2121. A value that is no port (1 to 65535) is refused with a message in
    // *problem, and the defaults are returned.
    static DefaultAddresses FromCommandLine(const QStringList& arguments, QString* problem);

    // HTTP Sample: host and path without a scheme.
    QString HttpResource() const;
    // POST Sample: the form handler and its arguments.
    QString PostUrl() const;
    QString PostArguments() const;
    // Upload Sample: the upload folder, "/junk" on the web server.
    QString UploadUrl() const;
    // FTP Sample: the anonymous FTP server.
    QString FtpUrl() const;
    // The contact link: the publisher's name and web address.
    QString ContactName() const;
    QString ContactUrl() const;

private:
    QString fHttpBase() const;

    int m_httpPort;
    int m_ftpPort;
};
