// What the FTP class tests share: the two test servers, a connected FTP object, a private
// local folder, a private remote folder under scratch/, and a recorder of progress events.
#pragma once

#include "../support/LocalFiles.h"
#include "../support/RaisedError.h"
#include "../support/TestEnv.h"

#include <Skiffline/Error.h>
#include <Skiffline/FTP.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace SkifflineTest {

inline constexpr const char* kFtpEnv = "SKIFFLINE_FTP_ENV";
// The FTP daemons unpacked from Debian's packages (tests/servers/ftpd/README.md).
inline constexpr const char* kFtpdEnv = "SKIFFLINE_FTPD_ENV";

// One of the fixtures' servers.
struct FtpServer {
    std::string name; // "pyftpdlib", "vsftpd", "proftpd", "pureftpd" or "twisted"
    bool hasUserLogin; // serves skiff/skiffpass besides anonymous
    const char* env = kFtpEnv; // the fixture's state directory
    // Its listing (MLSD) holds "." and ".." (type=cdir and type=pdir).
    bool listsDots = false;
    // A text's line ends on its disk are the wire's (CR LF), not the server's own (LF).
    bool keepsWireText = true;
    // Its anonymous sessions may rename and delete.
    bool anonymousRenames = true;
    // It finds a file by a name beyond ASCII (Twisted's finds none, as the curl tool sees too).
    bool unicodeNames = true;

    std::uint16_t port() const { return envPort(env, name + "_port"); }
    std::filesystem::path root() const { return envValue(env, name + "_root"); }
    // "127.0.0.1:port", the way a client names a server on another port.
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
};

inline const FtpServer kPyftpdlib{"pyftpdlib", true};
inline const FtpServer kVsftpd{"vsftpd", false};
inline const FtpServer kProftpd{"proftpd", false, kFtpdEnv, true, false};
inline const FtpServer kPureftpd{"pureftpd", false, kFtpdEnv, true, false, false};
inline const FtpServer kTwisted{"twisted", false, kFtpdEnv, false, true, true, false};

// A server and whether the data connections are passive.
struct FtpCase {
    FtpServer server;
    bool passive;
};

inline void PrintTo(const FtpServer& server, std::ostream* out) { *out << server.name; }
inline void PrintTo(const FtpCase& c, std::ostream* out)
{
    *out << c.server.name << (c.passive ? " passive" : " active");
}

inline std::string caseName(const testing::TestParamInfo<FtpCase>& info)
{
    return info.param.server.name + (info.param.passive ? "_passive" : "_active");
}

inline std::string serverName(const testing::TestParamInfo<FtpServer>& info)
{
    return info.param.name;
}

inline const auto kAllCases = testing::Values(
    FtpCase{kPyftpdlib, true}, FtpCase{kPyftpdlib, false}, FtpCase{kVsftpd, true},
    FtpCase{kVsftpd, false}, FtpCase{kProftpd, true}, FtpCase{kProftpd, false},
    FtpCase{kPureftpd, true}, FtpCase{kPureftpd, false}, FtpCase{kTwisted, true},
    FtpCase{kTwisted, false});
inline const auto kEveryServer =
    testing::Values(kPyftpdlib, kVsftpd, kProftpd, kPureftpd, kTwisted);
// Those that send a text in ASCII: Twisted's server fails at its first block (its text wrapper
// mixes str and bytes) and never ends the transfer, which the client ends with 12002.
inline const auto kAsciiServers = testing::Values(kPyftpdlib, kVsftpd, kProftpd, kPureftpd);

// bytes of byte(i % 251), the pattern of the fixture's ten000.bin and eight.bin.
inline std::string patternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// Records the factors of FileProgress.
class ProgressRecorder : public Skiffline::FTPEvents {
public:
    std::vector<float> factors;
    void FileProgress(float Factor) override { factors.push_back(Factor); }
};

// An FTP object connected anonymously to a server, in the server's login directory.
class ConnectedFtp {
public:
    explicit ConnectedFtp(const FtpServer& server, bool passive = true)
    {
        ftp.RaiseInternetAPIErrors(true);
        ftp.Connect(server.address(), passive);
        ftp.SetEventSink(&progress);
    }
    ~ConnectedFtp() { ftp.InternetStop(); }

    Skiffline::FTP ftp;
    ProgressRecorder progress;
};

// A folder of the test's own under the server's scratch/, entered by the constructor.
// relative: its path from the login directory, e.g. "scratch/name-123-0".
struct ScratchFolder {
    ScratchFolder(Skiffline::FTP& ftp, const FtpServer& server)
        : name(uniqueName("t")), relative("scratch/" + name), local(server.root() / relative)
    {
        ftp.ChangeDirectory(relative, true);
    }

    std::string name;
    std::string relative;
    std::filesystem::path local; // the folder on the server's disk
};

} // namespace SkifflineTest
