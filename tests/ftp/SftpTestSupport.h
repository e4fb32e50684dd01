// What the SFTP tests share: the fixture's sshd and test account, the other SSH servers of the
// same account, a private HOME for each test (its ~/.ssh with the fixture's known_hosts, plain
// or hashed, or none, and no SSH agent), an FTP object logged in by password, and a folder of
// the test's own under scratch/.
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

// One of the SSH servers of the fixture ssh_servers (tests/servers/ssh/README.md), for the
// same account: "sshd_default", "sshd_rsa_only" or "dropbear"; "sshd" for the secure servers'.
struct SshServer {
    static constexpr const char* kEnv = "SKIFFLINE_SSH_ENV";

    std::string name;

    bool secure() const { return name == "sshd"; }
    std::uint16_t port() const { return secure() ? Sftp::port() : envPort(kEnv, name + "_port"); }
    std::string url() const { return "sftp://127.0.0.1:" + std::to_string(port()); }
    std::string knownName() const { return "[127.0.0.1]:" + std::to_string(port()); }
    // Its host key of this kind (ed25519, ecdsa, rsa) as "TYPE BASE64".
    std::string hostKey(const std::string& kind) const
    {
        return secure() ? Sftp::value("sftp_host_" + kind)
                        : envValue(kEnv, name + "_host_" + kind);
    }
    // The known_hosts line of that key.
    std::string knownLine(const std::string& kind) const
    {
        return knownName() + " " + hostKey(kind) + "\n";
    }
    // Lines of all its keys, the RSA one first.
    std::string knownHosts() const
    {
        return secure() ? Sftp::file("known_hosts")
                        : readFile(envDirectory(kEnv) + "/" + name + "_known_hosts");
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
    explicit SftpConnection(const std::string& url = Sftp::url())
    {
        ftp.RaiseInternetAPIErrors(true);
        ftp.Connect(url, false, Sftp::user(), Sftp::password());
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
