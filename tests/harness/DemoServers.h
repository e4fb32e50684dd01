// The demo servers the harness tests run against: scripts/demo-servers.sh starts them as the
// CTest fixture demo_servers and passes their ports and folders in the environment.
#pragma once

#include "DefaultAddresses.h"

#include <QFile>
#include <QString>

namespace Demo {

inline int HttpPort() { return qEnvironmentVariableIntValue("SKIFFTEST_HTTP_PORT"); }
inline int FtpPort() { return qEnvironmentVariableIntValue("SKIFFTEST_FTP_PORT"); }
// The site nginx serves (PUT uploads land in its junk/ folder) and the FTP server's root.
inline QString HttpRoot() { return qEnvironmentVariable("SKIFFTEST_HTTP_ROOT"); }
inline QString FtpRoot() { return qEnvironmentVariable("SKIFFTEST_FTP_ROOT"); }

inline bool Available() { return HttpPort() > 0 && FtpPort() > 0 && !FtpRoot().isEmpty(); }
inline const char* kMissing =
    "No demo servers: run through ctest, or scripts/demo-servers.sh env STATE -- TEST";

inline DefaultAddresses Defaults() { return DefaultAddresses(HttpPort(), FtpPort()); }

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace Demo
