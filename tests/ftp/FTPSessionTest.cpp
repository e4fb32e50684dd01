// The FTP session and the remote directory operations, against both test servers.
#include "FtpTestSupport.h"

#include "../support/RefusedPort.h"

#include <Skiffline/Constants.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace SkifflineTest;
using Skiffline::FTP;

namespace {

TEST(FTPSession, NewObjectDoesNotRaiseAndClosesNothingTwice)
{
    FTP ftp;
    EXPECT_FALSE(ftp.RaiseInternetAPIErrors());
    ftp.RaiseInternetAPIErrors(true);
    EXPECT_TRUE(ftp.RaiseInternetAPIErrors());
    EXPECT_NO_THROW(ftp.Disconnect());
    EXPECT_NO_THROW(ftp.InternetStop());
    EXPECT_NO_THROW(ftp.InternetStop());
    // And still holds nothing: the first call that needs a connection finds no handle.
    const auto error = raisedBy([&] { ftp.CurrentDirectory(); });
    EXPECT_EQ(error.Number(), 6);
    EXPECT_EQ(error.Source(), "FTP -- CurrentDirectory");
}

TEST(FTPSession, DeleteOfAnEmptyNameRaisesEvenWhenErrorsAreOff)
{
    FTP ftp; // not even connected: no Internet call is made
    const auto error = raisedBy([&] { ftp.Delete(""); });
    EXPECT_EQ(error.Number(), Skiffline::SKL_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(error.Source(), "FTP::Delete");
    EXPECT_EQ(error.Description(), "The system cannot find the path specified.");
}

TEST(FTPSession, AFailedInternetStartRaisesOrStopsQuietlyAndConnectStillOpensASession)
{
    {
        // The proxy access type without a proxy is refused. Quietly, it leaves no session
        // behind: a session naming a proxy would refuse the FTP connection (12033), and the
        // Connect opens a session of its own instead.
        FTP quiet;
        quiet.InternetStart(Skiffline::SKL_INTERNET_OPEN_TYPE_PROXY);
        quiet.RaiseInternetAPIErrors(true);
        quiet.Connect(kPyftpdlib.address());
        EXPECT_EQ(quiet.CurrentDirectory(), "/");
        quiet.InternetStop();
    }
    FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    const auto error = raisedBy([&] { ftp.InternetStart(Skiffline::SKL_INTERNET_OPEN_TYPE_PROXY); });
    EXPECT_EQ(error.Number(), Skiffline::SKL_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(error.Source(), "FTP -- InternetStart");

    ftp.Connect(kPyftpdlib.address()); // opens a session of its own
    EXPECT_EQ(ftp.CurrentDirectory(), "/");
    ftp.InternetStart(); // a further session; the connection goes on
    EXPECT_EQ(ftp.CurrentDirectory(), "/");
    ftp.InternetStop();
    EXPECT_EQ(raisedBy([&] { ftp.CurrentDirectory(); }).Source(), "FTP -- CurrentDirectory");
}

// No proxy here carries an FTP control connection: a session that names one refuses FTP
// rather than go around it, unless the server is in its bypass list.
TEST(FTPSession, ASessionThroughAProxyRefusesFtpUnlessTheServerIsBypassed)
{
    FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    ftp.InternetStart(Skiffline::SKL_INTERNET_OPEN_TYPE_PROXY, "127.0.0.1:9");
    const auto error = raisedBy([&] { ftp.Connect(kPyftpdlib.address()); });
    EXPECT_EQ(error.Number(), 12033);
    EXPECT_EQ(error.Source(), "FTP::Connect");
    ftp.InternetStart(Skiffline::SKL_INTERNET_OPEN_TYPE_PROXY, "127.0.0.1:9", "localhost, 127.0.0.1");
    ftp.Connect(kPyftpdlib.address());
    EXPECT_EQ(ftp.CurrentDirectory(), "/");
    ftp.InternetStop();
}

TEST(FTPSession, UrlWithoutHostIsRaisedWhatTheSwitchSays)
{
    FTP ftp;
    for (const std::string url : {"", "ftp://", "FTP:///pub"}) {
        SCOPED_TRACE(url);
        const auto error = raisedBy([&] { ftp.Connect(url); });
        EXPECT_EQ(error.Source(), "FTP::Connect");
        EXPECT_TRUE(error.Number() == Skiffline::SKL_ERROR_BAD_URL ||
                    error.Number() == Skiffline::SKL_ERROR_UNKNOWN)
            << error.Number();
    }
    ftp.InternetStop();
}

TEST(FTPSession, RefusedConnectionIsReportedWithTheConnectSource)
{
    FTP ftp;
    const SkifflineTest::RefusedPort refused;
    const std::string url = "127.0.0.1:" + std::to_string(refused.port());
    ftp.Connect(url); // quiet: errors are off
    EXPECT_EQ(ftp.CurrentDirectory(), ""); // no connection was left behind

    ftp.RaiseInternetAPIErrors(true);
    const auto error = raisedBy([&] { ftp.Connect(url); });
    EXPECT_EQ(error.Number(), Skiffline::SKL_ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(error.Source(), "FTP::Connect");
    EXPECT_FALSE(error.Description().empty());
    ftp.InternetStop();
}

// A listener on [::1] that takes one connection (within ten seconds) and closes it at once.
class Ipv6Knock {
public:
    Ipv6Knock() : m_socket(::socket(AF_INET6, SOCK_STREAM, 0))
    {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        socklen_t size = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_socket, 1) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin6_port);
        m_taker = std::thread([this] {
            pollfd ready{m_socket, POLLIN, 0};
            if (::poll(&ready, 1, 10'000) == 1) {
                const int peer = ::accept(m_socket, nullptr, nullptr);
                m_knocked = peer >= 0;
                if (peer >= 0)
                    ::close(peer);
            }
        });
    }
    ~Ipv6Knock()
    {
        if (m_taker.joinable())
            m_taker.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    Ipv6Knock(const Ipv6Knock&) = delete;
    Ipv6Knock& operator=(const Ipv6Knock&) = delete;

    int port() const noexcept { return m_port; }
    // Whether a connection came; waits for the taker.
    bool knocked()
    {
        if (m_taker.joinable())
            m_taker.join();
        return m_knocked;
    }

private:
    int m_socket;
    int m_port = 0;
    bool m_knocked = false;
    std::thread m_taker;
};

// The host of every scheme's URL reaches the connection as the address it names: an IPv6
// literal loses its brackets in the crack and gets them back once, for the engine's URL.
TEST(FTPSession, EachSchemeConnectsToAnIpv6AddressWrittenInBrackets)
{
    for (const std::string scheme : {"ftp", "FTPES", "ftps", "sftp"}) {
        SCOPED_TRACE(scheme);
        Ipv6Knock knock;
        if (knock.port() == 0)
            GTEST_SKIP() << "no IPv6 loopback";
        FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        const auto error = raisedBy([&] {
            ftp.Connect(scheme + "://[::1]:" + std::to_string(knock.port()) + "/", false,
                        std::string("user"), std::string("password"));
        });
        EXPECT_TRUE(knock.knocked());
        EXPECT_EQ(error.Source(), "FTP::Connect");
        EXPECT_NE(error.Number(), Skiffline::SKL_ERROR_INTERNET_INVALID_URL);
        EXPECT_NE(error.Number(), Skiffline::SKL_ERROR_INTERNET_NAME_NOT_RESOLVED);
        ftp.InternetStop();
    }
}

class FTPSessionOnServer : public testing::TestWithParam<FtpServer> {};

// Every form connects to the port written in the URL, anonymously, in the login directory:
// the user, password and path written in the URL are not used.
TEST_P(FTPSessionOnServer, ConnectUsesThePortOfTheUrlAndNothingElseOfIt)
{
    const FtpServer& server = GetParam();
    const std::string hostPort = server.address();
    for (const std::string url :
         {hostPort, "ftp://" + hostPort, "FTP://" + hostPort, "fTp://" + hostPort + "/sub/inner",
          "ftp://nobody:wrong@" + hostPort + "/sub"}) {
        SCOPED_TRACE(url);
        FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        ASSERT_NO_THROW(ftp.Connect(url));
        EXPECT_EQ(ftp.CurrentDirectory(), "/");
        ftp.InternetStop();
    }
}

TEST_P(FTPSessionOnServer, ReconnectStartsInTheLoginDirectoryAndKeepsTheLists)
{
    ConnectedFtp c(GetParam());
    c.ftp.EnumerateFolder();
    const auto files = c.ftp.Files();
    const auto count = files->Count();
    c.ftp.ChangeDirectory("sub");
    c.ftp.Connect(GetParam().address(), true);
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/");
    EXPECT_EQ(c.ftp.Files(), files);
    EXPECT_EQ(files->Count(), count);
}

struct DirectoryWalk {
    std::string start;
    std::string path;
    std::string expected;
};

TEST_P(FTPSessionOnServer, ChangeDirectoryWalksSegmentsFromTheCurrentDirectory)
{
    const DirectoryWalk walks[] = {
        {"sub/inner", "/", "/"},           // "/" alone goes to the root
        {"sub", "", "/sub"},               // nothing to walk
        {"", "sub//inner/", "/sub/inner"}, // doubled and trailing "/" are harmless
        {"sub/inner", "../", "/sub"},
        {"sub", "/inner", "/sub/inner"},   // a leading "/" does not lead to the root
        {"", "sub/inner/../..", "/"},
    };
    ConnectedFtp c(GetParam());
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.start + " then " + walk.path);
        c.ftp.ChangeDirectory("/");
        c.ftp.ChangeDirectory(walk.start);
        c.ftp.ChangeDirectory(walk.path);
        EXPECT_EQ(c.ftp.CurrentDirectory(), walk.expected);
    }
}

TEST_P(FTPSessionOnServer, RefusalCarriesTheServersReplyAndKeepsTheWalkSoFar)
{
    ConnectedFtp c(GetParam());
    const auto error = raisedBy([&] { c.ftp.ChangeDirectory("sub/missing/inner"); });
    EXPECT_EQ(error.Number(), Skiffline::SKL_ERROR_INTERNET_EXTENDED_ERROR);
    EXPECT_EQ(error.Source(), "FTP -- ChangeDirectory");
    EXPECT_NE(error.Description().find("550"), std::string::npos) << error.Description();
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/sub");

    c.ftp.ChangeDirectory("/");
    // Quietly, the walk stops at the refused segment too: "inner", which exists in /sub, is
    // not entered after it.
    c.ftp.RaiseInternetAPIErrors(false);
    c.ftp.ChangeDirectory("sub/missing/inner");
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/sub");
}

TEST_P(FTPSessionOnServer, ChangeDirectoryCreatesMissingFoldersWhenAsked)
{
    ConnectedFtp c(GetParam());
    const std::string base = "scratch/" + uniqueName("auto");
    c.ftp.ChangeDirectory(base + "/x//y/", true);
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/" + base + "/x/y");
    EXPECT_TRUE(std::filesystem::is_directory(GetParam().root() / base / "x" / "y"));

    // Existing folders are entered, not created again.
    c.ftp.ChangeDirectory("/");
    c.ftp.ChangeDirectory(base + "/x/z", true);
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/" + base + "/x/z");
}

TEST_P(FTPSessionOnServer, CreateRenameAndDeleteWorkInTheCurrentDirectory)
{
    ConnectedFtp c(GetParam());
    const ScratchFolder scratch(c.ftp, GetParam());
    c.ftp.CreateDirectory("made");
    EXPECT_TRUE(std::filesystem::is_directory(scratch.local / "made"));

    LocalFolder local;
    writeFile(local / "a.txt", "abc");
    c.ftp.Upload(Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "a.txt", "a.txt");
    if (!GetParam().anonymousRenames) {
        // The server's refusal (550) is raised, and the file stays as it was.
        for (const auto& refused : std::initializer_list<std::function<void()>>{
                 [&] { c.ftp.Rename("a.txt", "b.txt"); }, [&] { c.ftp.Delete("a.txt"); }})
            EXPECT_EQ(raisedBy(refused).Number(), Skiffline::SKL_ERROR_INTERNET_EXTENDED_ERROR);
        EXPECT_EQ(readFile(scratch.local / "a.txt"), "abc");
        return;
    }
    c.ftp.Rename("a.txt", "b.txt");
    EXPECT_FALSE(std::filesystem::exists(scratch.local / "a.txt"));
    EXPECT_EQ(readFile(scratch.local / "b.txt"), "abc");
    c.ftp.Delete("b.txt");
    EXPECT_FALSE(std::filesystem::exists(scratch.local / "b.txt"));
}

// Each failed Internet call: with errors on, raised with the operation's source and the
// failure's number; with errors off, the operation returns quietly. Either way it stops at the
// failing step: nothing is written locally or on the server, and the connection stays usable.
struct FailingCall {
    const char* source;
    std::int32_t number;
    std::function<void(FTP&, const std::string& localFolder)> call;
    // What the server's folder must still look like (root: the login directory on its disk).
    std::function<void(const std::filesystem::path& root)> unchanged;
};

TEST_P(FTPSessionOnServer, EveryFailedCallRaisesOrStopsQuietly)
{
    using Skiffline::SKL_ERROR_INTERNET_EXTENDED_ERROR;
    using Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY;
    namespace fs = std::filesystem;
    const auto nothing = [](const fs::path&) {};
    const FailingCall calls[] = {
        {"FTP -- ChangeDirectory", SKL_ERROR_INTERNET_EXTENDED_ERROR,
         [](FTP& f, const std::string&) { f.ChangeDirectory("missing"); },
         [](const fs::path& root) { EXPECT_FALSE(fs::exists(root / "missing")); }},
        {"FTP -- CreateDirectory", SKL_ERROR_INTERNET_EXTENDED_ERROR,
         [](FTP& f, const std::string&) { f.CreateDirectory("sub"); },
         [](const fs::path& root) { EXPECT_TRUE(fs::is_directory(root / "sub" / "inner")); }},
        {"FTP -- Delete", SKL_ERROR_INTERNET_EXTENDED_ERROR,
         [](FTP& f, const std::string&) { f.Delete("missing.txt"); }, nothing},
        {"FTP -- Rename", SKL_ERROR_INTERNET_EXTENDED_ERROR,
         [](FTP& f, const std::string&) { f.Rename("missing.txt", "x.txt"); },
         [](const fs::path& root) { EXPECT_FALSE(fs::exists(root / "x.txt")); }},
        {"FTP -- Download", SKL_ERROR_INTERNET_EXTENDED_ERROR,
         [](FTP& f, const std::string& folder) {
             f.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "missing.bin", false, folder + "/m");
         },
         nothing},
        {"FTP -- Download", 3, // the local file cannot be created: the path is not found
         [](FTP& f, const std::string& folder) {
             f.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin", false,
                        folder + "/no/such/folder/x");
         },
         [](const fs::path& root) { EXPECT_EQ(fs::file_size(root / "ten000.bin"), 10000u); }},
        {"FTP -- Upload", SKL_ERROR_INTERNET_EXTENDED_ERROR,
         [](FTP& f, const std::string& folder) {
             f.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, folder + "/up.txt", "missing/up.txt");
         },
         [](const fs::path& root) {
             EXPECT_FALSE(fs::exists(root / "missing"));
             EXPECT_FALSE(fs::exists(root / "up.txt"));
         }},
    };
    LocalFolder local;
    writeFile(local / "up.txt", "up");
    for (const bool raise : {true, false}) {
        for (const auto& failing : calls) {
            SCOPED_TRACE(std::string(failing.source) + " " + std::to_string(failing.number) +
                         (raise ? " raised" : " quiet"));
            ConnectedFtp c(GetParam());
            c.ftp.RaiseInternetAPIErrors(raise);
            if (raise) {
                const auto error = raisedBy([&] { failing.call(c.ftp, local.path().string()); });
                EXPECT_EQ(error.Source(), failing.source);
                EXPECT_EQ(error.Number(), failing.number);
            } else {
                failing.call(c.ftp, local.path().string());
            }
            // Nothing was written locally but the file the upload reads.
            EXPECT_EQ(std::distance(fs::directory_iterator(local.path()), fs::directory_iterator()),
                      1);
            EXPECT_EQ(readFile(local / "up.txt"), "up");
            failing.unchanged(GetParam().root());
            // The connection is still usable after the failure.
            EXPECT_EQ(c.ftp.CurrentDirectory(), "/");
        }
    }
}

// A text with a NUL would reach the server cut short at the NUL, naming another file, one
// with CR or LF would end its command early, and the byte 0xFF starts a Telnet command (here
// an interrupt and a data mark): it is refused before anything is sent.
TEST_P(FTPSessionOnServer, TextsWithANulALineBreakOrByteFFAreRefusedBeforeAnythingIsSent)
{
    using Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY;
    const std::string keep("keep.txt\0.bak", 13);
    const std::string other("other\0.txt", 10);
    const std::string telnet("keep.txt\xFF\xF4\xFF\xF2");
    LocalFolder local;
    writeFile(local / "keep.txt", "keep");
    writeFile(local / "other.txt", "other");
    const struct {
        const char* source;
        std::function<void(FTP&)> call;
    } calls[] = {
        {"FTP -- Delete", [&](FTP& f) { f.Delete(keep); }},
        {"FTP -- Rename", [&](FTP& f) { f.Rename(keep, "gone.txt"); }},
        {"FTP -- Rename", [&](FTP& f) { f.Rename("keep.txt", other); }},
        {"FTP -- CreateDirectory", [&](FTP& f) { f.CreateDirectory(other); }},
        {"FTP -- ChangeDirectory", [&](FTP& f) { f.ChangeDirectory(std::string("..\0/x", 5)); }},
        {"FTP -- ChangeDirectory", [&](FTP& f) { f.ChangeDirectory("../x\r\nDELE keep.txt"); }},
        {"FTP -- Delete", [&](FTP& f) { f.Delete(telnet); }},
        {"FTP -- Rename", [&](FTP& f) { f.Rename("keep.txt", telnet); }},
        {"FTP -- ChangeDirectory", [&](FTP& f) { f.ChangeDirectory("../" + telnet); }},
        {"FTP -- CreateDirectory", [&](FTP& f) { f.CreateDirectory(telnet); }},
        {"FTP -- Upload",
         [&](FTP& f) { f.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "other.txt", telnet); }},
        {"FTP -- Upload",
         [&](FTP& f) { f.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "other.txt", keep); }},
        {"FTP -- Download",
         [&](FTP& f) {
             f.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, keep, false, local / "got.txt");
         }},
        {"FTP::Connect",
         [&](FTP& f) { f.Connect(GetParam().address(), true, std::string("anonymous\0x", 11)); }},
        {"FTP::Connect",
         [&](FTP& f) {
             f.Connect(GetParam().address(), true, std::string("anonymous"), other);
         }},
        {"FTP::Connect",
         [&](FTP& f) { f.Connect(GetParam().address(), true, std::string("anonymous"), telnet); }},
    };
    ConnectedFtp c(GetParam());
    const ScratchFolder scratch(c.ftp, GetParam());
    c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "keep.txt", "keep.txt");
    for (const bool raise : {true, false}) {
        for (const auto& refused : calls) {
            SCOPED_TRACE(std::string(refused.source) + (raise ? " raised" : " quiet"));
            FTP ftp;
            ftp.RaiseInternetAPIErrors(true);
            ftp.Connect(GetParam().address());
            ftp.ChangeDirectory(scratch.relative);
            ftp.RaiseInternetAPIErrors(raise);
            if (raise) {
                const auto error = raisedBy([&] { refused.call(ftp); });
                EXPECT_EQ(error.Number(), Skiffline::SKL_ERROR_INVALID_PARAMETER);
                EXPECT_EQ(error.Source(), refused.source);
            } else {
                refused.call(ftp);
            }
            if (std::string(refused.source) != "FTP::Connect") // which closed the connection
                EXPECT_EQ(ftp.CurrentDirectory(), "/" + scratch.relative);
            ftp.InternetStop();
            EXPECT_EQ(readFile(scratch.local / "keep.txt"), "keep");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.local),
                                    std::filesystem::directory_iterator()),
                      1);
            EXPECT_FALSE(std::filesystem::exists(local / "got.txt"));
        }
    }
}

TEST_P(FTPSessionOnServer, OperationsWithoutAConnectionFailLikeAnyOtherCall)
{
    FTP ftp;
    // Quietly, the failed listing makes no lists of its own: the empty ones stay as they are.
    const auto folders = ftp.Folders();
    const auto files = ftp.Files();
    ftp.EnumerateFolder();
    EXPECT_EQ(ftp.Folders(), folders);
    EXPECT_EQ(ftp.Files(), files);
    EXPECT_EQ(folders->Count(), 0);
    EXPECT_EQ(files->Count(), 0);
    EXPECT_EQ(ftp.CurrentDirectory(), "");
    ftp.RaiseInternetAPIErrors(true);
    const auto listing = raisedBy([&] { ftp.EnumerateFolder(); });
    EXPECT_EQ(listing.Source(), "FTP -- EnumerateFolder");
    EXPECT_EQ(listing.Number(), 6); // the handle is invalid
    const auto directory = raisedBy([&] { ftp.CurrentDirectory(); });
    EXPECT_EQ(directory.Source(), "FTP -- CurrentDirectory");
    EXPECT_EQ(directory.Number(), 6);
}

TEST(FTPSession, UserLoginAndItsRefusal)
{
    const FtpServer& server = kPyftpdlib;
    FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    ftp.Connect(server.address(), true, std::string("skiff"), std::string("skiffpass"));
    EXPECT_EQ(ftp.CurrentDirectory(), "/");

    const auto error = raisedBy(
        [&] { ftp.Connect(server.address(), true, std::string("skiff"), std::string("wrong")); });
    EXPECT_EQ(error.Source(), "FTP::Connect");
    EXPECT_TRUE(error.Number() == Skiffline::SKL_ERROR_INTERNET_LOGIN_FAILURE ||
                error.Number() == Skiffline::SKL_ERROR_INTERNET_EXTENDED_ERROR)
        << error.Number();
    // The failed Connect left no connection behind.
    EXPECT_EQ(raisedBy([&] { ftp.CurrentDirectory(); }).Source(), "FTP -- CurrentDirectory");
    ftp.InternetStop();
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPSessionOnServer, kEveryServer, serverName);

} // namespace
