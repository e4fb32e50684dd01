// The FTP class over SFTP ("sftp://") against the fixture's sshd: every member, the log-ins,
// and the host keys checked against a private HOME's ~/.ssh/known_hosts; the host key types
// offered to OpenSSH's sshd as it ships and to dropbear; and the members that depend on the
// server, on sshd and on dropbear with gesftpserver.
#include "SftpTestSupport.h"

#include "../support/ScriptedDialogBackend.h"

#include <Skiffline/Constants.h>
#include <Skiffline/DialogBackend.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <ctime>
#include <fstream>
#include <functional>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace SkifflineTest;
using Skiffline::FTP;
using Skiffline::SKL_INTERNET_FLAG_TRANSFER_ASCII;
using Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY;

// TestAgent hands this to posix_spawn so that the agent starts with the environment of the test
// process. POSIX leaves the declaration to the program.
extern char** environ;

namespace {

using Factors = std::vector<float>;

class FTPSftp : public testing::Test {
protected:
    // The dialog backend belongs to the thread, and the tests share that thread. Clearing it here,
    // which also happens after a failed ASSERT, keeps the scripted answers of one test from
    // reaching the next.
    void TearDown() override { Skiffline::SetThreadDialogBackend(nullptr); }

    // Installs a scripted backend that answers host key prompts so.
    std::shared_ptr<ScriptedDialogBackend> dialogs(std::deque<bool> hostKeyAnswers = {})
    {
        // The same object is installed and returned, so a test can read hostKeyRequests from it
        // after Connect. Called without answers it scripts none, which suits the tests that expect
        // no prompt.
        auto backend = std::make_shared<ScriptedDialogBackend>();
        backend->hostKeyAnswers = std::move(hostKeyAnswers);
        Skiffline::SetThreadDialogBackend(backend);
        return backend;
    }

    // The Error that Connect raises with the account's password, or number 0 when it logs in.
    static Skiffline::Error connectError(std::optional<std::string> password = Sftp::password())
    {
        // A new FTP object for each call makes every call a complete log-in, with its own check of
        // the host key. Passing std::nullopt is different from leaving the argument out: the
        // default is the account's password, while std::nullopt makes Connect turn to the agent
        // and the keys.
        FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        try {
            ftp.Connect(Sftp::url(), false, Sftp::user(), password);
        } catch (const Skiffline::Error& error) {
            ftp.InternetStop();
            return error;
        }
        ftp.InternetStop();
        return Skiffline::Error(0, {}, {});
    }
};

// One pass from left to right, in which replaced text is not searched again. So CR CR LF with CR
// LF turned into LF gives CR LF, and that new pair stays, which is what the ASCII test expects of
// a download.
std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text. With LF replaced by CR LF, "a\nb" is found at
    // 1, becomes "a\r\nb", and the next search starts at 3. Starting at 2 would find the same LF
    // again and the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// --- the members ----------------------------------------------------------------------------

TEST_F(FTPSftp, ConnectTakesTheSchemeInAnyCaseAndThePortAndStartsInTheLoginDirectory)
{
    PrivateHome home;
    const std::string address = "127.0.0.1:" + std::to_string(Sftp::port());
    for (const std::string url : {"sftp://" + address, "SFTP://" + address + "/some/path",
                                  "sFtP://" + address}) {
        SCOPED_TRACE(url);
        FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        ftp.Connect(url, true, Sftp::user(), Sftp::password()); // passive means nothing here
        // One of the URLs carries /some/path, yet the login directory is expected for it too: the
        // path in the URL is not used.
        EXPECT_EQ(ftp.CurrentDirectory(), Sftp::home());
        ftp.InternetStop();
    }
}

TEST_F(FTPSftp, DirectoryMembersWalkCreateRenameAndDeleteOnTheServer)
{
    PrivateHome home;
    SftpConnection c;
    const SftpScratch scratch(c.ftp);
    EXPECT_EQ(c.ftp.CurrentDirectory(), scratch.path);

    c.ftp.CreateDirectory("made");
    // The server works on this machine's disk, so results are checked there directly and not
    // through the session that is being tested.
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path + "/made"));
    c.ftp.ChangeDirectory("made/../made/.");
    EXPECT_EQ(c.ftp.CurrentDirectory(), scratch.path + "/made");
    c.ftp.ChangeDirectory("..");
    EXPECT_EQ(c.ftp.CurrentDirectory(), scratch.path);
    c.ftp.ChangeDirectory("deep/er/est", true);
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path + "/deep/er/est"));
    EXPECT_EQ(c.ftp.CurrentDirectory(), scratch.path + "/deep/er/est");
    // From the root, the absolute path walked next ends in the same folder whether its leading "/"
    // counts or is skipped as an empty segment.
    c.ftp.ChangeDirectory("/");
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/");
    c.ftp.ChangeDirectory(scratch.path + "/made/..//"); // absolute, walked the same way
    EXPECT_EQ(c.ftp.CurrentDirectory(), scratch.path);

    // Quotes and backslashes reach the server inside the names.
    const std::string odd = R"(odd "name" \ here)";
    c.ftp.CreateDirectory(odd);
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path + "/" + odd));
    writeFile(scratch.path + "/a.txt", "text");
    c.ftp.Rename("a.txt", odd + "/b.txt");
    EXPECT_FALSE(std::filesystem::exists(scratch.path + "/a.txt"));
    EXPECT_EQ(readFile(scratch.path + "/" + odd + "/b.txt"), "text");
    c.ftp.ChangeDirectory(odd);
    c.ftp.Delete("b.txt");
    EXPECT_FALSE(std::filesystem::exists(scratch.path + "/" + odd + "/b.txt"));
}

// Every member's refusal by the server: 12003 with the server's status in the Description, as
// FTP's replies are shown, raised or not as the switch says; the current directory stays.
TEST_F(FTPSftp, RefusalsCarryTheServersStatusAndFollowTheErrorSwitch)
{
    PrivateHome home;
    LocalFolder local;
    writeFile(local / "up.bin", "bytes");
    const struct Case {
        const char* what;
        std::function<void(FTP&)> call;
        const char* source;
        std::string text; // in the Description
    } cases[] = {
        {"cd to a missing folder", [](FTP& f) { f.ChangeDirectory("missing/x"); },
         "FTP -- ChangeDirectory", "No such file or directory"},
        {"cd to a file", [](FTP& f) { f.ChangeDirectory("file.txt"); }, "FTP -- ChangeDirectory",
         "No such file or directory"},
        {"mkdir of an existing folder", [](FTP& f) { f.CreateDirectory("made"); },
         "FTP -- CreateDirectory", "Operation failed"},
        {"rm of a missing file", [](FTP& f) { f.Delete("missing.txt"); }, "FTP -- Delete",
         "No such file or directory"},
        {"rm where the account may not write", [](FTP& f) { f.Delete("../../ten000.bin"); },
         "FTP -- Delete", "Permission denied"},
        {"rename of a missing file", [](FTP& f) { f.Rename("missing.txt", "new.txt"); },
         "FTP -- Rename", "No such file or directory"},
        {"get of a missing file",
         [&](FTP& f) {
             f.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "missing.bin", true, local / "got");
         },
         "FTP -- Download", "No such file or directory"},
        {"put where the account may not write",
         [&](FTP& f) {
             // The local file exists, so the failure can come from nothing but the server's
             // refusal of the target, two folders above the scratch folder.
             f.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "up.bin", "../../up.bin");
         },
         "FTP -- Upload", "Permission denied"},
        {"ls of a folder removed meanwhile",
         [](FTP& f) {
             // The folder is entered first and then removed on the disk behind the session, so
             // that the listing is the step that fails. This leaves the session inside "gone",
             // which is why the check of the current directory below leaves this case out.
             f.ChangeDirectory("gone");
             std::filesystem::remove(f.CurrentDirectory());
             f.EnumerateFolder();
         },
         "FTP -- EnumerateFolder", "No such file or directory"},
    };
    for (const bool raise : {true, false}) {
        for (const auto& t : cases) {
            SCOPED_TRACE(std::string(t.what) + (raise ? ", raised" : ", quiet"));
            // Each case gets its own connection and scratch folder, because a case may move the
            // session or remove a folder that another run needs.
            SftpConnection c;
            const SftpScratch scratch(c.ftp);
            c.ftp.CreateDirectory("made");
            c.ftp.CreateDirectory("gone");
            writeFile(scratch.path + "/file.txt", "x");
            c.ftp.RaiseInternetAPIErrors(raise);
            // With the switch off there is no Error to look at, so the run ends once the call has
            // returned without throwing.
            if (!raise) {
                EXPECT_NO_THROW(t.call(c.ftp));
                continue;
            }
            const auto error = raisedBy([&] { t.call(c.ftp); });
            EXPECT_EQ(error.Number(), 12003);
            EXPECT_EQ(error.Source(), t.source);
            EXPECT_NE(error.Description().find(t.text), std::string::npos) << error.Description();
            // The calls pass relative names, while the login directory is expected in the text:
            // the Description shows the path in full.
            EXPECT_NE(error.Description().find(Sftp::home()), std::string::npos)
                << error.Description(); // names the path
            if (std::string_view(t.source) != "FTP -- EnumerateFolder")
                EXPECT_EQ(c.ftp.CurrentDirectory(), scratch.path);
        }
    }
}

TEST_F(FTPSftp, EnumerateFolderGivesFoldersAndFilesWithSizesAttributesAndTimes)
{
    PrivateHome home;
    const ScopedEnv locale("LC_ALL", "C");
    SftpConnection c;
    c.ftp.EnumerateFolder();
    std::set<std::string> folders;
    for (const auto& folder : *c.ftp.Folders())
        folders.insert(folder->Path());
    // OpenSSH's server lists "." and "..": they are folders of the listing, as over FTP.
    EXPECT_EQ(folders,
              (std::set<std::string>{".", "..", "cases", "empty", "many", "scratch", "sub"}));
    const struct {
        const char* name;
        std::int32_t size;
        const char* attributes;
    } expected[] = {{"ten000.bin", 10000, "N"},        {"eight.bin", 8192, "N"},
                    {"zero.bin", 0, "N"},              {"readonly.txt", 10, "RN"},
                    {"name with spaces.txt", 19, "N"}};
    const auto files = c.ftp.Files();
    EXPECT_EQ(files->Count(), 5);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const auto file = files->Item(e.name);
        EXPECT_EQ(file->Size(), e.size);
        EXPECT_EQ(file->AttributesString(), e.attributes);
    }

    // The server writes times in its own local time, to the minute for a recent file and to
    // the day for an old one.
    const SftpScratch scratch(c.ftp);
    const auto place = [&](const char* name, std::time_t when) {
        const std::string path = scratch.path + "/" + name;
        writeFile(path, "x");
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const auto shown = [](std::time_t when, const char* format) {
        std::tm local{};
        ::localtime_r(&when, &local);
        char text[64] = {};
        std::strftime(text, sizeof text, format, &local);
        return std::string(text);
    };
    const std::time_t recent = (std::time(nullptr) - 3 * 86400) / 60 * 60;
    const std::time_t old = 1614859200; // 2021-03-04 12:00 UTC
    place("recent.txt", recent);
    place("old.txt", old);
    c.ftp.EnumerateFolder();
    EXPECT_EQ(c.ftp.Files()->Item("recent.txt")->TimeLastWritten().ToText(),
              shown(recent, "%m/%d/%y %H:%M:00"));
    EXPECT_EQ(c.ftp.Files()->Item("old.txt")->TimeLastWritten().ToText(),
              shown(old, "%m/%d/%y 00:00:00"));
}

// The factors are percentages after each block of 4096 bytes: of 10000 bytes, 4096 are 40.96, 8192
// are 81.92, and the short last block gives 100. A size of exactly two blocks gives two reports
// with no extra one at the end, and an empty file gives none. Upload and download must both match
// the row.
const struct {
    std::size_t size;
    Factors factors;
} kSizedTransfers[] = {
    {10000, {40.96f, 81.92f, 100.0f}},
    {8192, {50.0f, 100.0f}},
    {0, {}},
    {1, {100.0f}},
};

TEST_F(FTPSftp, BinaryTransfersAreExactWithTheProgressAndOverwriteRulesOfFtp)
{
    PrivateHome home;
    LocalFolder local;
    SftpConnection c;
    const SftpScratch scratch(c.ftp);
    for (const auto& t : kSizedTransfers) {
        SCOPED_TRACE(t.size);
        const std::string name = "b" + std::to_string(t.size) + ".bin";
        const std::string bytes = patternBytes(t.size);
        writeFile(local / name, bytes);
        // The recorder adds to its list, so it is emptied before each transfer that is compared.
        c.progress.factors.clear();
        c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / name, name);
        EXPECT_EQ(c.progress.factors, t.factors);
        EXPECT_EQ(readFile(scratch.path + "/" + name), bytes);

        c.ftp.EnumerateFolder(); // the listed size gives the factors
        c.progress.factors.clear();
        c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, name, false, local / ("got-" + name));
        EXPECT_EQ(c.progress.factors, t.factors);
        EXPECT_EQ(readFile(local / ("got-" + name)), bytes);
    }

    // A large file, past every buffer of the way.
    const std::string large = patternBytes(3'000'017);
    writeFile(local / "large.bin", large);
    c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "large.bin", "large.bin");
    // Compared inside EXPECT_TRUE so that a difference does not print megabytes of text. The size
    // is no multiple of 4096: 732 blocks leave 1745 bytes, so a partial last block is covered as
    // well.
    EXPECT_TRUE(readFile(scratch.path + "/large.bin") == large);
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "large.bin", false, local / "large-got.bin");
    EXPECT_TRUE(readFile(local / "large-got.bin") == large);

    // The server's copy is replaced; a local file only when asked.
    writeFile(local / "short.bin", "short");
    // Five bytes replace 3,000,017, so the next check also shows that nothing of the longer file
    // remains behind the new text.
    c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "short.bin", "large.bin");
    EXPECT_EQ(readFile(scratch.path + "/large.bin"), "short");
    c.ftp.RaiseInternetAPIErrors(false); // the local rule holds whatever the switch says
    const auto error = raisedBy([&] {
        c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "b10000.bin", false, local / "short.bin");
    });
    EXPECT_EQ(error.Number(), Skiffline::SKL_ERROR_FILE_ALREADY_EXISTS);
    EXPECT_EQ(readFile(local / "short.bin"), "short");
    // The switch is still off, so a failure on the server's side would pass quietly here; the
    // comparison of the content is what shows that the download took place.
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "b10000.bin", true, local / "short.bin");
    EXPECT_EQ(readFile(local / "short.bin"), patternBytes(10000));
}

// A text of lines of every length up to 300, each ended by CR LF, with lone CRs and CR CR LF
// among them, and a CR LF split at each 16 KiB and 4 KiB mark; it ends in a lone CR.
std::string crlfText()
{
    // The result depends on nothing but the line counter, so each run gets the same text. Lengths
    // go from 0 to 300 and start over, which moves the line ends to ever different places within a
    // buffer.
    std::string text;
    for (std::size_t line = 0; text.size() < 700'000; ++line) {
        text.append(line % 301, static_cast<char>('a' + line % 26));
        text += line % 17 == 0 ? "\r" : line % 23 == 0 ? "\r\r\n" : "\r\n";
    }
    // CR becomes the last byte of one 4096-byte block and LF the first byte of the next; every
    // fourth mark is a 16 KiB mark as well. The bytes are overwritten and not inserted, so the
    // later marks keep their places. This may cut into a line end made above, which does no harm
    // because the test derives its expectation from the finished text.
    for (std::size_t mark = 4096; mark + 1 < text.size(); mark += 4096) {
        text[mark - 1] = '\r';
        text[mark] = '\n';
    }
    // A conversion that holds a CR back until it has seen the next byte must still write this one
    // when the file ends.
    return text + "\r";
}

TEST_F(FTPSftp, AsciiTransfersTurnCrLfIntoLfAndBackExactlyAcrossEveryBuffer)
{
    PrivateHome home;
    LocalFolder local;
    SftpConnection c;
    const SftpScratch scratch(c.ftp);
    const std::string remote = crlfText();
    const std::string lines = replaced(remote, "\r\n", "\n");
    ASSERT_LT(lines.size(), remote.size());

    writeFile(scratch.path + "/text.txt", remote);
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_ASCII, "text.txt", false, local / "text.txt");
    EXPECT_TRUE(readFile(local / "text.txt") == lines);

    // A bare LF goes up as CR LF, a CR LF as it is (the text holds some, from CR CR LF).
    const std::string up = replaced(replaced(lines, "\r\n", "\n"), "\n", "\r\n");
    c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_ASCII, local / "text.txt", "up.txt");
    EXPECT_TRUE(readFile(scratch.path + "/up.txt") == up);
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_ASCII, "up.txt", false, local / "back.txt");
    EXPECT_TRUE(readFile(local / "back.txt") == replaced(up, "\r\n", "\n"));
}

// --- the log-ins ----------------------------------------------------------------------------

TEST_F(FTPSftp, ARefusedPasswordIsTheRefusedLogInOfFtp)
{
    PrivateHome home;
    const auto error = connectError("not the password");
    EXPECT_EQ(error.Number(), 12015);
    EXPECT_EQ(error.Source(), "FTP::Connect");
}

// Without a password: the agent, then ~/.ssh/id_ed25519, then ~/.ssh/id_rsa, each in turn.
TEST_F(FTPSftp, WithoutAPasswordTheKeysInSshAreTriedInTurn)
{
    // The number 0 stands for a log-in that succeeds. The second case shows that a refused key
    // does not end the search, and the ones after it that running out of usable keys is reported
    // with the same 12015 as a refused password.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys; // fixture key, name in ~/.ssh
        int number;
    } cases[] = {
        {"ed25519", {{"client_ed25519_key", "id_ed25519"}}, 0},
        {"rsa after a refused ed25519",
         {{"client_unknown_key", "id_ed25519"}, {"client_rsa_key", "id_rsa"}}, 0},
        {"only a refused key", {{"client_unknown_key", "id_ed25519"}}, 12015},
        {"a locked key without its passphrase", {{"client_locked_key", "id_ed25519"}}, 12015},
        {"no key", {}, 12015},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Created inside the loop so that the keys of one case are gone in the next.
        PrivateHome home;
        for (const auto& [key, name] : t.keys)
            home.addKey(key, name);
        EXPECT_EQ(connectError(std::nullopt).Number(), t.number);
    }
}

// An ssh-agent of the test's own, on a socket in a private folder, holding one key.
class TestAgent {
public:
    // The steps depend on each other: the agent must run and have made its socket before ssh-add
    // can reach it. Failures are not thrown but kept in m_ready, which a test must check before it
    // relies on the agent. m_folder is declared before m_socket because the socket's path is built
    // from it.
    explicit TestAgent(const std::string& key) : m_socket(m_folder / "agent.sock")
    {
        // With -D the agent stays in the foreground, so the process started here is the agent
        // itself. Without it the agent would fork, and m_pid would name a parent that has already
        // ended.
        const char* agent[] = {"/usr/bin/ssh-agent", "-D", "-a", m_socket.c_str(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        // The agent prints shell commands for its environment variables on standard output, which
        // would clutter the output of the tests.
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&m_pid, agent[0], &quiet, nullptr, const_cast<char**>(agent),
                          environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&quiet);
        // Waits up to 200 times 25 ms, 5 seconds in all, and goes on as soon as the socket exists.
        // If it does not appear, ssh-add fails below and m_ready stays false.
        for (int i = 0; i < 200 && !std::filesystem::exists(m_socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // Set for the ssh-add that std::system starts, and undone when the constructor ends. A
        // test that wants Connect to find the agent sets the variable again for itself.
        const ScopedEnv socket("SSH_AUTH_SOCK", m_socket);
        const std::string add = "/usr/bin/ssh-add -q '" + key + "' 2>/dev/null";
        m_ready = m_pid > 0 && std::system(add.c_str()) == 0;
    }
    ~TestAgent()
    {
        // The check matters beyond tidiness: m_pid is -1 when no agent was started, and kill with
        // -1 signals every process that the user may signal. The waitpid then collects the ended
        // agent, so that no zombie stays and the folder is not given up while the agent still
        // runs.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool ready() const { return m_ready; }
    std::string socket() const { return m_socket; }

private:
    LocalFolder m_folder{"sftp-agent"};
    std::string m_socket;
    pid_t m_pid = -1;
    bool m_ready = false;
};

TEST_F(FTPSftp, WithoutAPasswordTheAgentLogsIn)
{
    PrivateHome home; // no key in ~/.ssh: only the agent has one
    const TestAgent agent(Sftp::value("client_rsa_key"));
    // Stops here if the agent or its key is missing, so that this is not mistaken for a failed
    // log-in.
    ASSERT_TRUE(agent.ready());
    const ScopedEnv socket("SSH_AUTH_SOCK", agent.socket());
    EXPECT_EQ(connectError(std::nullopt).Number(), 0);
}

// --- host keys ------------------------------------------------------------------------------

TEST_F(FTPSftp, AKnownHostKeyGoesOnWithoutAsking)
{
    // The server also has an Ed25519 key, the one offered to a client that knows none. With just
    // the RSA key on file, Connect must settle on the RSA key and not report the other as unknown.
    const std::string rsaOnly = Sftp::knownName() + " " + Sftp::value("sftp_host_rsa") + "\n";
    const struct {
        const char* what;
        PrivateHome::KnownHosts file;
        std::string replacement; // the file's text instead, when given
    } cases[] = {
        {"plain", PrivateHome::KnownHosts::Plain, {}},
        {"hashed", PrivateHome::KnownHosts::Hashed, {}},
        {"the RSA key only", PrivateHome::KnownHosts::Plain, rsaOnly},
        {"after a line that cannot be read", PrivateHome::KnownHosts::Plain,
         "not a key line\n" + Sftp::file("known_hosts")},
        {"by a pattern", PrivateHome::KnownHosts::Plain,
         "other.example,[127.0.0.?]:" + std::to_string(Sftp::port()) + " " +
             Sftp::value("sftp_host_ed25519") + "\n"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        PrivateHome home(t.file);
        if (!t.replacement.empty())
            writeFile(home.knownHosts(), t.replacement);
        // Read after the replacement, so that the last check compares with the text Connect really
        // found and shows that it wrote nothing.
        const std::string before = readFile(home.knownHosts());
        const auto backend = dialogs();
        EXPECT_EQ(connectError().Number(), 0);
        EXPECT_TRUE(backend->hostKeyRequests.empty());
        EXPECT_EQ(readFile(home.knownHosts()), before);
    }
}

// libcurl asks libssh2 for the type of the first line for the server only: an RSA line first
// offered SHA-1 RSA alone, which OpenSSH's sshd refuses as it ships. Every type the file holds
// for the server is offered, strongest first; when the server agrees to none, the Description
// says what was offered and known.
TEST_F(FTPSftp, EveryHostKeyTypeKnownForTheServerIsOfferedStrongestFirst)
{
    const SshServer openSsh{"sshd_default"};
    const SshServer rsaOnly{"sshd_rsa_only"};
    const SshServer dropbear{"dropbear"};
    const SshServer secure{"sshd"}; // takes SHA-1 RSA too
    const struct Case {
        const char* what;
        SshServer server;
        std::string knownHosts;
        std::vector<std::string> refusal; // in the Description; none: it connects
    } cases[] = {
        {"OpenSSH, RSA line first", openSsh, openSsh.knownHosts(), {}},
        {"OpenSSH, RSA line after ECDSA", openSsh,
         openSsh.knownLine("ecdsa") + openSsh.knownLine("rsa"), {}},
        {"dropbear, RSA line first", dropbear, dropbear.knownHosts(), {}},
        {"the secure sshd, RSA line only", secure, secure.knownLine("rsa"), {}},
        {"OpenSSH, RSA line only", openSsh, openSsh.knownLine("rsa"),
         {"No SSH key exchange could be agreed with " + openSsh.knownName(),
          "Host key types offered: ssh-rsa;", "known_hosts: ssh-rsa.", "SHA-1"}},
        {"OpenSSH with an RSA key only, a stale ed25519 line first", rsaOnly,
         rsaOnly.knownName() + " " + openSsh.hostKey("ed25519") + "\n" + rsaOnly.knownLine("rsa"),
         {"Host key types offered: ssh-ed25519, ssh-rsa;", "known_hosts: ssh-ed25519, ssh-rsa.",
          "an RSA key cannot be reached"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        PrivateHome home(PrivateHome::KnownHosts::None);
        home.makeSshFolder();
        writeFile(home.knownHosts(), t.knownHosts);
        const auto backend = dialogs();
        FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        if (t.refusal.empty()) {
            EXPECT_NO_THROW(ftp.Connect(t.server.url(), false, Sftp::user(), Sftp::password()));
            EXPECT_EQ(ftp.CurrentDirectory(), Sftp::home());
        } else {
            const auto error = raisedBy(
                [&] { ftp.Connect(t.server.url(), false, Sftp::user(), Sftp::password()); });
            EXPECT_EQ(error.Number(), 12003);
            for (const auto& text : t.refusal)
                EXPECT_NE(error.Description().find(text), std::string::npos)
                    << text << " in " << error.Description();
        }
        ftp.InternetStop();
        EXPECT_TRUE(backend->hostKeyRequests.empty());
        EXPECT_EQ(readFile(home.knownHosts()), t.knownHosts);
    }
}

TEST_F(FTPSftp, AnUnknownHostKeyTrustedIsRecordedAndNotAskedForAgain)
{
    const std::string recorded = Sftp::knownName() + " " + Sftp::value("sftp_host_ed25519") + "\n";
    const struct {
        const char* what;
        bool sshFolder;
        std::string before; // the file's text; none when empty
    } cases[] = {
        {"no ~/.ssh", false, {}},
        {"no known_hosts", true, {}},
        {"another server's key, the last line unended", true,
         "other.example " + Sftp::value("sftp_host_rsa")},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        PrivateHome home(PrivateHome::KnownHosts::None);
        if (t.sshFolder)
            home.makeSshFolder();
        if (!t.before.empty())
            writeFile(home.knownHosts(), t.before);
        // A single answer is scripted, for the first of the two log-ins below; the second must do
        // without a prompt.
        const auto backend = dialogs({true});
        EXPECT_EQ(connectError().Number(), 0);
        // An ASSERT, because front() on an empty list would be undefined behaviour.
        ASSERT_EQ(backend->hostKeyRequests.size(), 1u);
        const auto& request = backend->hostKeyRequests.front();
        EXPECT_EQ(request.host, "127.0.0.1");
        EXPECT_EQ(request.port, Sftp::port());
        EXPECT_EQ(request.keyType, "ssh-ed25519");
        EXPECT_EQ(request.fingerprint, "SHA256:" + Sftp::value("sftp_host_ed25519_sha256"));
        // When the old text has no line end, one must be added before the new entry; otherwise
        // both would run together into one line and the new key would not be found.
        EXPECT_EQ(readFile(home.knownHosts()),
                  t.before.empty() ? recorded : t.before + "\n" + recorded);
        struct stat file {}, folder {};
        ASSERT_EQ(::stat(home.knownHosts().c_str(), &file), 0);
        ASSERT_EQ(::stat(home.ssh().c_str(), &folder), 0);
        // The mode is checked where Connect itself made the file. In the last case the test wrote
        // it beforehand, so its mode says nothing about Connect.
        if (t.before.empty())
            EXPECT_EQ(file.st_mode & 0777, 0600u);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);

        // The same home is still in place, so this log-in reads the entry recorded by the first
        // one.
        EXPECT_EQ(connectError().Number(), 0);
        EXPECT_EQ(backend->hostKeyRequests.size(), 1u); // known now
    }
}

// SKIFFLINE_KNOWN_HOSTS names a file that takes the place of ~/.ssh/known_hosts: its keys are
// the known ones, a trusted key goes there, and the user's own file is neither read nor written.
TEST_F(FTPSftp, TheFileOfSkifflineKnownHostsTakesThePlaceOfTheUsersKnownHosts)
{
    PrivateHome home(PrivateHome::KnownHosts::None);
    home.makeSshFolder();
    writeFile(home.knownHosts(), Sftp::otherKeyLine()); // would refuse the server's key
    const std::string users = readFile(home.knownHosts());
    const auto own = home.path() / "demo-state" / "known_hosts"; // its folder is missing
    const ScopedEnv variable("SKIFFLINE_KNOWN_HOSTS", own.string());

    const auto backend = dialogs({true});
    EXPECT_EQ(connectError().Number(), 0);
    EXPECT_EQ(backend->hostKeyRequests.size(), 1u);
    EXPECT_EQ(readFile(own), Sftp::knownName() + " " + Sftp::value("sftp_host_ed25519") + "\n");
    EXPECT_EQ(connectError().Number(), 0);
    EXPECT_EQ(backend->hostKeyRequests.size(), 1u); // known now, from that file
    EXPECT_EQ(readFile(home.knownHosts()), users);
}

TEST_F(FTPSftp, AnUnknownHostKeyNotTrustedEndsTheConnectAndRecordsNothing)
{
    for (const bool backendInstalled : {true, false}) {
        SCOPED_TRACE(backendInstalled ? "cancelled" : "no dialog backend");
        PrivateHome home(PrivateHome::KnownHosts::None);
        // The folder is there beforehand, so that a missing known_hosts at the end is due to the
        // refusal and not to a missing folder.
        home.makeSshFolder();
        const auto backend = backendInstalled ? dialogs({false}) : nullptr;
        const auto error = connectError();
        EXPECT_EQ(error.Number(), 12003);
        EXPECT_EQ(error.Source(), "FTP::Connect");
        EXPECT_NE(error.Description().find(Sftp::knownName()), std::string::npos)
            << error.Description();
        EXPECT_NE(error.Description().find("not trusted"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(home.knownHosts()));
        if (backend)
            EXPECT_EQ(backend->hostKeyRequests.size(), 1u);
    }
}

TEST_F(FTPSftp, AChangedHostKeyAlwaysFailsWhateverTheBackendWouldSay)
{
    const std::string hashedOther = [] {
        // The hashed file's first line with its key replaced by another.
        std::string line = Sftp::file("known_hosts_hashed");
        // Keeps the hashed host name and the space after it, and drops the key and any further
        // lines. The name has to come from the fixture because its hash contains a salt and cannot
        // be rebuilt from the plain name.
        line = line.substr(0, line.find(' ') + 1);
        // Cuts the plain host name and one space off the other line, leaving the key. This relies
        // on otherKeyLine() starting with knownName() and a single space.
        return line + Sftp::otherKeyLine().substr(Sftp::knownName().size() + 1);
    }();
    // In the revoked case the correct entry follows the @revoked line, whose "*" matches any host:
    // the revocation must win over an entry that would otherwise let the connection go on.
    const struct {
        const char* what;
        std::string file;
        const char* text;
    } cases[] = {
        {"another key recorded", Sftp::otherKeyLine(), "has changed"},
        {"another key recorded, hashed", hashedOther, "has changed"},
        {"another key after a line that cannot be read", "garbage\n" + Sftp::otherKeyLine(),
         "has changed"},
        {"the key revoked", "@revoked * " + Sftp::value("sftp_host_ed25519") + "\n" +
                                Sftp::file("known_hosts"),
         "revoked"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        PrivateHome home;
        writeFile(home.knownHosts(), t.file);
        // The backend would agree to trust the key, so a Connect that asked would get a yes. The
        // empty request list below shows that the question is not even put.
        const auto backend = dialogs({true, true});
        const auto error = connectError();
        EXPECT_EQ(error.Number(), 12003);
        EXPECT_EQ(error.Source(), "FTP::Connect");
        EXPECT_NE(error.Description().find(Sftp::knownName()), std::string::npos)
            << error.Description();
        EXPECT_NE(error.Description().find(t.text), std::string::npos) << error.Description();
        EXPECT_TRUE(backend->hostKeyRequests.empty());
        EXPECT_EQ(readFile(home.knownHosts()), t.file);
    }
}

} // namespace

// --- on other servers -----------------------------------------------------------------------

// The members that depend on what the server allows or sends, on OpenSSH's sshd and on
// dropbear with gesftpserver (which opens no folder as a file and cuts the size in its listing's
// long lines to eight digits).
class FTPSftpServers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        home.makeSshFolder();
        writeFile(home.knownHosts(), server.knownLine("ed25519"));
    }

    // A folder of the test's own under scratch/, made here (not through ChangeDirectory), as
    // the server names it from the login directory.
    std::string folder()
    {
        const std::string name = "scratch/" + uniqueName("sftp");
        std::filesystem::create_directory(Sftp::home() + "/" + name);
        std::filesystem::permissions(Sftp::home() + "/" + name, std::filesystem::perms::all);
        return name;
    }

    SshServer server{GetParam()};
    PrivateHome home{PrivateHome::KnownHosts::None};
};

TEST_P(FTPSftpServers, ChangeDirectoryEntersFoldersAndRefusesAFileOrAMissingName)
{
    SftpConnection c(server.url());
    c.ftp.ChangeDirectory("sub");
    EXPECT_EQ(c.ftp.CurrentDirectory(), Sftp::home() + "/sub");
    c.ftp.ChangeDirectory("inner/../inner");
    EXPECT_EQ(c.ftp.CurrentDirectory(), Sftp::home() + "/sub/inner");
    c.ftp.ChangeDirectory("/");
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/");
    c.ftp.ChangeDirectory(Sftp::home() + "/empty");
    EXPECT_EQ(c.ftp.CurrentDirectory(), Sftp::home() + "/empty");
    c.ftp.ChangeDirectory("..");
    for (const std::string name : {"eight.bin", "zero.bin", "missing"}) {
        SCOPED_TRACE(name);
        const auto error = raisedBy([&] { c.ftp.ChangeDirectory(name); });
        EXPECT_EQ(error.Number(), 12003);
        EXPECT_EQ(error.Description().find("cd \"" + Sftp::home() + "/" + name + "\": "), 0u)
            << error.Description();
        EXPECT_EQ(c.ftp.CurrentDirectory(), Sftp::home());
    }
}

TEST_P(FTPSftpServers, AResumedUploadOfMoreThanEightDigitsOfBytesEndsWhole)
{
    LocalFolder local;
    SftpConnection c(server.url());
    const std::string remote = folder() + "/big.bin";
    const std::filesystem::path remotePath = Sftp::home() + "/" + remote;
    // 100 MiB and a tail, sparse on both sides: the server's part holds all but the tail.
    constexpr std::uintmax_t kPart = 104'857'600;
    const std::string tail = "the last bytes\n";
    writeFile(local / "big.bin", "");
    std::filesystem::resize_file(local / "big.bin", kPart);
    {
        std::ofstream out(local / "big.bin", std::ios::binary | std::ios::app);
        out << tail;
    }
    writeFile(remotePath, "");
    std::filesystem::resize_file(remotePath, kPart);
    std::filesystem::permissions(remotePath, std::filesystem::perms::all);

    c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "big.bin", remote, false, 0, {},
                 "All Files|*.*", {}, true);
    EXPECT_EQ(std::filesystem::file_size(remotePath), kPart + tail.size());
    std::ifstream in(remotePath, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(kPart));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), tail);
}

// An ASCII upload stores what an FTP server stores: a bare LF as CR LF, a CR LF as it is (also
// when the CR ends one piece written and the LF begins the next), a lone CR as it is.
TEST_P(FTPSftpServers, AnAsciiUploadTurnsABareLfIntoCrLfAndKeepsCrLf)
{
    LocalFolder local;
    SftpConnection c(server.url());
    const std::string remote = folder() + "/text.txt";
    const std::string across = std::string(4095, 'a') + "\r\n" + std::string(4095, 'b') + "\n";
    const struct {
        std::string local;
        std::string stored;
    } cases[] = {
        {"x\ny\r\nz\n", "x\r\ny\r\nz\r\n"},
        {"\n\r\n\r\r\n\r", "\r\n\r\n\r\r\n\r"},
        {across, replaced(across, "b\n", "b\r\n")},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::PrintToString(t.local.substr(0, 16)));
        writeFile(local / "text.txt", t.local);
        c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_ASCII, local / "text.txt", remote, true);
        EXPECT_TRUE(readFile(Sftp::home() + "/" + remote) == t.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPSftpServers, testing::Values("sshd", "dropbear"));
