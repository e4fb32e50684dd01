// What the SFTP tests share: the fixture's sshd and test account, a private HOME for each test
// (its ~/.ssh with the fixture's known_hosts, plain or hashed, or none, and no SSH agent), an
// FTP object logged in by password, and a folder of the test's own under scratch/.
#pragma once

#include "FtpTestSupport.h"
#include "SecureTestSupport.h"

#include "../support/ScopedEnv.h"

#include <filesystem>
#include <string>

namespace SkifflineTest {

struct Sftp {
    static std::string value(const std::string& name) { return envValue(kSecureEnv, name); }
    // The text of a file of the state directory as it is (known_hosts, known_hosts_hashed).
    static std::string file(const std::string& name)
    {
        return readFile(envDirectory(kSecureEnv) + "/" + name);
    }
    static std::uint16_t port() { return envPort(kSecureEnv, "sftp_port"); }
    static std::string url() { return "sftp://127.0.0.1:" + std::to_string(port()); }
    static std::string user() { return value("test_user"); }
    static std::string password() { return value("test_password"); }
    // The account's home as the server names it (its login directory).
    static std::string home()
    {
        return std::filesystem::canonical(value("sftp_home")).string();
    }
    // How known_hosts names the server.
    static std::string knownName() { return "[127.0.0.1]:" + std::to_string(port()); }
    // A known_hosts line that records another key than the server's for it.
    static std::string otherKeyLine()
    {
        const std::string publicKey = readFile(value("client_unknown_key") + ".pub");
        return knownName() + " " + publicKey.substr(0, publicKey.find(' ', 12)) + "\n";
    }
};

// A HOME of the test's own for as long as the object lives, without an SSH agent.
class PrivateHome {
public:
    enum class KnownHosts { None, Plain, Hashed };

    explicit PrivateHome(KnownHosts known = KnownHosts::Plain)
        : m_home("HOME", m_folder.path().string()), m_agent("SSH_AUTH_SOCK", std::nullopt)
    {
        if (known == KnownHosts::None)
            return;
        makeSshFolder();
        writeFile(knownHosts(),
                  Sftp::file(known == KnownHosts::Plain ? "known_hosts" : "known_hosts_hashed"));
    }

    std::filesystem::path path() const { return m_folder.path(); }
    std::filesystem::path ssh() const { return m_folder.path() / ".ssh"; }
    std::filesystem::path knownHosts() const { return ssh() / "known_hosts"; }

    void makeSshFolder() const
    {
        std::filesystem::create_directories(ssh());
        std::filesystem::permissions(ssh(), std::filesystem::perms::owner_all);
    }

    // Places the fixture's key of that name (and its public half) as ~/.ssh/name.
    void addKey(const std::string& fixtureKey, const std::string& name) const
    {
        makeSshFolder();
        const std::filesystem::path key = Sftp::value(fixtureKey);
        std::filesystem::copy_file(key, ssh() / name);
        std::filesystem::permissions(ssh() / name, std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write);
        std::filesystem::copy_file(key.string() + ".pub", ssh() / (name + ".pub"));
    }

private:
    LocalFolder m_folder{"sftp-home"}; // first: the variables name it
    ScopedEnv m_home;
    ScopedEnv m_agent;
};

// An FTP object logged in to the sshd by password, errors raised.
class SftpConnection {
public:
    SftpConnection()
    {
        ftp.RaiseInternetAPIErrors(true);
        ftp.Connect(Sftp::url(), false, Sftp::user(), Sftp::password());
        ftp.SetEventSink(&progress);
    }
    ~SftpConnection() { ftp.InternetStop(); }

    Skiffline::FTP ftp;
    ProgressRecorder progress;
};

// A folder of the test's own under scratch/, made and entered by the constructor.
struct SftpScratch {
    explicit SftpScratch(Skiffline::FTP& ftp)
        : name(uniqueName("sftp")), path(Sftp::home() + "/scratch/" + name)
    {
        ftp.ChangeDirectory("scratch/" + name, true);
    }

    std::string name;
    std::string path; // as the server names it, which is also where it is on this machine
};

} // namespace SkifflineTest
