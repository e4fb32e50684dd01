// The FTP operations of the Internet layer against pyftpdlib and vsftpd, in passive and in
// active mode.
#include "FtpLayerFixture.h"
#include "inet/LastError.h"
#include "../support/RefusedPort.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <sys/stat.h>

using namespace SkifflineTest;
namespace fs = std::filesystem;

namespace {

// One run of the suite: a fixture server, and whether the client uses passive or active data
// connections to it.
struct Target {
    const char* server;
    bool passive;
};

// GoogleTest accepts only letters, digits and underscores here and wants each name unique within
// the suite, so server and mode are both used, as in pyftpdlib_active.
std::string targetName(const ::testing::TestParamInfo<Target>& info)
{
    return std::string(info.param.server) + (info.param.passive ? "_passive" : "_active");
}

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.server << (target.passive ? " passive" : " active");
}

// Gives each test its own logged-in session, so a directory change or a broken connection does not
// carry over into the next. The unique_ptr closes the session when the fixture is destroyed.
class FtpLayer : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override
    {
        ftp = std::make_unique<FtpSession>(port(), flags());
        // A fatal failure in SetUp keeps the test body from running, so the tests may use
        // connection() unchecked. The code comes from ftp->error, which the constructor saved at
        // the time of the failure.
        ASSERT_NE(ftp->connection, nullptr) << "login failed with " << ftp->error;
    }

    std::uint16_t port() const { return ftpPort(GetParam().server); }
    std::uint32_t flags() const { return GetParam().passive ? kPassive : 0; }
    fs::path root() const { return ftpRoot(GetParam().server); }
    HINTERNET connection() const { return ftp->connection; }

    // A fresh folder under scratch/, entered; its path relative to the tree's root.
    std::string enterScratch()
    {
        // The log-in directory is "/", so this relative path serves both as the FTP path and,
        // joined to root(), as the path on disk.
        const auto folder = "scratch/" + uniqueName("layer");
        EXPECT_TRUE(FtpCreateDirectory(connection(), folder.c_str())) << GetLastError();
        EXPECT_TRUE(FtpSetCurrentDirectory(connection(), folder.c_str())) << GetLastError();
        return folder;
    }

    bool upload(const char* name, const std::string& data)
    {
        HINTERNET file = FtpOpenFile(connection(), name, kWrite, kBinary);
        if (!file)
            return false;
        const bool written = uploadAll(file, data);
        // The close comes first in the condition so that it also runs after a failed write;
        // otherwise the transfer would stay open and later calls would end with 12110. Its result
        // counts too, because the server's verdict on an upload arrives only at the close.
        return InternetCloseHandle(file) && written;
    }

    // The first call already fills an entry, so the loop stores before it asks for the next. An
    // empty result can mean an empty folder or a failed call; the last error tells which.
    std::vector<FindData> list()
    {
        std::vector<FindData> entries;
        FindData data;
        HINTERNET find = FtpFindFirstFile(connection(), &data);
        if (!find)
            return entries;
        do
            entries.push_back(data);
        while (InternetFindNextFile(find, &data));
        // 18 marks the regular end of a listing; another code means it broke off. It is checked
        // before the close, which could change the last error.
        EXPECT_EQ(GetLastError(), 18u);
        InternetCloseHandle(find);
        return entries;
    }

    std::unique_ptr<FtpSession> ftp;
};

TEST_P(FtpLayer, LogsInAndReportsTheLoginDirectory)
{
    EXPECT_EQ(ftp->pwd(), "/");

    // A buffer too small for the path and its NUL: 122 and the length of the path.
    ASSERT_TRUE(FtpSetCurrentDirectory(connection(), "sub/inner"));
    // "/sub/inner" needs 10 characters and a NUL, 11 bytes in all, so 4 are too few. The length
    // reported is 10, without the NUL.
    char small[4] = {};
    std::uint32_t length = sizeof small;
    EXPECT_FALSE(FtpGetCurrentDirectory(connection(), small, &length));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(length, std::string("/sub/inner").size());
    EXPECT_EQ(ftp->pwd(), "/sub/inner");
}

// The named user exists on pyftpdlib only.
class FtpLayerNamedUser : public FtpLayer {};

TEST_P(FtpLayerNamedUser, NamedUserAndRefusedPassword)
{
    FtpSession user(port(), flags(), "skiff", "skiffpass");
    ASSERT_NE(user.connection, nullptr) << user.error;
    EXPECT_EQ(user.pwd(), "/");

    // The same user with a wrong password separates a refused log-in, 12015 with the server's 530,
    // from a connection that could not be made.
    FtpSession refused(port(), flags(), "skiff", "wrong");
    EXPECT_EQ(refused.connection, nullptr);
    EXPECT_EQ(refused.error, 12015u);
    EXPECT_EQ(lastResponse().substr(0, 3), "530");
}

TEST_P(FtpLayer, DirectoryCommandsAndTheirRefusals)
{
    const auto folder = enterScratch();
    EXPECT_EQ(ftp->pwd(), "/" + folder);

    ASSERT_TRUE(upload("old.txt", "rename me"));
    ASSERT_TRUE(FtpRenameFile(connection(), "old.txt", "new name.txt")) << GetLastError();
    // Results are checked on the server's disk as well as by the return value, so a call that
    // reports success without effect is noticed.
    EXPECT_FALSE(fs::exists(root() / folder / "old.txt"));
    EXPECT_EQ(readLocal(root() / folder / "new name.txt"), "rename me");
    ASSERT_TRUE(FtpDeleteFile(connection(), "new name.txt")) << GetLastError();
    EXPECT_FALSE(fs::exists(root() / folder / "new name.txt"));

    ASSERT_TRUE(FtpCreateDirectory(connection(), "child"));
    EXPECT_TRUE(fs::is_directory(root() / folder / "child"));

    // Each refusal is 12003 with the server's own reply, and the connection stays usable
    // in the directory it was in.
    struct Refusal {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, which is why the
        // connection is passed in as an argument.
        bool (*call)(HINTERNET);
    };
    const Refusal refusals[] = {
        {"CWD missing", [](HINTERNET c) { return FtpSetCurrentDirectory(c, "missing"); }},
        {"MKD existing", [](HINTERNET c) { return FtpCreateDirectory(c, "child"); }},
        {"DELE missing", [](HINTERNET c) { return FtpDeleteFile(c, "missing.txt"); }},
        {"RNFR missing", [](HINTERNET c) { return FtpRenameFile(c, "missing.txt", "x.txt"); }},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // Clears the stored reply, so that one left by the previous refusal cannot satisfy the
        // check below.
        setLastResponse(0, "");
        EXPECT_FALSE(refusal.call(connection()));
        EXPECT_EQ(GetLastError(), 12003u);
        // Only the first digit is compared: 5 is FTP's class of permanent refusals, and the rest
        // of the code is left open.
        EXPECT_EQ(lastResponse().substr(0, 1), "5") << lastResponse();
        // A full command and reply after the refusal shows that the two sides are still in step,
        // with no stray reply waiting to be taken for this one.
        EXPECT_EQ(ftp->pwd(), "/" + folder);
    }
    EXPECT_FALSE(fs::exists(root() / folder / "x.txt"));
}

TEST_P(FtpLayer, UploadAndDownloadRoundTrip)
{
    const auto folder = enterScratch();
    // Larger than the layer's buffers, and not a whole number of reads.
    std::string data(3 * 256 * 1024 + 1234, '\0');
    // The fixed seed gives the same bytes on every run. The 787,666 bytes make 192 full pieces of
    // 4096 and a last one of 1234, and random content includes line-end bytes that a text transfer
    // could change.
    std::mt19937 random(42);
    std::generate(data.begin(), data.end(), [&] { return static_cast<char>(random()); });
    ASSERT_TRUE(upload("round trip.bin", data)) << GetLastError();
    // Comparing the file on disk before downloading it keeps an error made in both directions from
    // cancelling itself out.
    EXPECT_EQ(readLocal(root() / folder / "round trip.bin"), data);

    HINTERNET file = FtpOpenFile(connection(), "round trip.bin", kRead, kBinary);
    ASSERT_NE(file, nullptr) << GetLastError();
    std::string back;
    EXPECT_TRUE(downloadAll(file, back)) << GetLastError();
    EXPECT_TRUE(InternetCloseHandle(file));
    EXPECT_EQ(back, data);

    // An empty upload makes an empty file; the fixture's files come back whole, also by an
    // absolute path that does not depend on the current directory.
    ASSERT_TRUE(upload("empty.bin", ""));
    EXPECT_TRUE(fs::exists(root() / folder / "empty.bin"));
    EXPECT_EQ(fs::file_size(root() / folder / "empty.bin"), 0u);
    for (const char* name : {"/ten000.bin", "/eight.bin", "/zero.bin"}) {
        SCOPED_TRACE(name);
        HINTERNET remote = FtpOpenFile(connection(), name, kRead, kBinary);
        ASSERT_NE(remote, nullptr) << GetLastError();
        std::string content;
        EXPECT_TRUE(downloadAll(remote, content));
        EXPECT_TRUE(InternetCloseHandle(remote));
        // name + 1 skips the leading slash. Joining an absolute path with / would discard root()
        // and read from the top of the local disk.
        EXPECT_EQ(content, readLocal(root() / (name + 1)));
    }
    EXPECT_EQ(ftp->pwd(), "/" + folder);
}

TEST_P(FtpLayer, OpeningAMissingFileIsTheServersRefusal)
{
    // The refusal must come from the open itself, not from the first read, so no handle is
    // returned.
    EXPECT_EQ(FtpOpenFile(connection(), "missing.bin", kRead, kBinary), nullptr);
    EXPECT_EQ(GetLastError(), 12003u);
    EXPECT_EQ(lastResponse().substr(0, 3), "550") << lastResponse();
    EXPECT_EQ(ftp->pwd(), "/");
}

TEST_P(FtpLayer, OtherCallsWaitForTheOpenTransfer)
{
    // While this handle is open the control connection belongs to the transfer. Both a plain
    // command and a second open must fail with 12110, and closing the handle, even with nothing
    // read, frees the connection again.
    HINTERNET file = FtpOpenFile(connection(), "ten000.bin", kRead, kBinary);
    ASSERT_NE(file, nullptr);
    char buffer[260];
    std::uint32_t length = sizeof buffer;
    EXPECT_FALSE(FtpGetCurrentDirectory(connection(), buffer, &length));
    EXPECT_EQ(GetLastError(), 12110u);
    EXPECT_EQ(FtpOpenFile(connection(), "eight.bin", kRead, kBinary), nullptr);
    EXPECT_EQ(GetLastError(), 12110u);
    EXPECT_TRUE(InternetCloseHandle(file));
    EXPECT_EQ(ftp->pwd(), "/");
}

TEST_P(FtpLayer, ACutOffDownloadKeepsTheCurrentDirectory)
{
    const auto folder = enterScratch();
    // 4 MiB against a single read of at most 4096 bytes leaves nearly the whole file unread at the
    // close, which must still succeed.
    ASSERT_TRUE(upload("big.bin", std::string(4 << 20, 'b')));
    HINTERNET file = FtpOpenFile(connection(), "big.bin", kRead, kBinary);
    ASSERT_NE(file, nullptr);
    char chunk[4096];
    std::uint32_t n = 0;
    ASSERT_TRUE(InternetReadFile(file, chunk, sizeof chunk, &n));
    EXPECT_TRUE(InternetCloseHandle(file));
    // Whether or not the control connection survived, the client is where it was.
    EXPECT_EQ(ftp->pwd(), "/" + folder);
    // An upload by relative name proves that the server, too, is in the folder, and not just that
    // the client reports it.
    ASSERT_TRUE(upload("after.txt", "after"));
    EXPECT_EQ(readLocal(root() / folder / "after.txt"), "after");
}

TEST_P(FtpLayer, ListsTheFixtureTree)
{
    const auto entries = list();
    // Returns a pointer into entries, or null when the name is missing, hence the null checks
    // before each use.
    auto find = [&](const char* name) -> const FindData* {
        for (const auto& e : entries)
            if (std::string(e.fileName) == name)
                return &e;
        return nullptr;
    };
    const std::set<std::string> expected{"cases",        "eight.bin", "empty",
                                         "many",         "name with spaces.txt",
                                         "readonly.txt", "scratch",   "sub",
                                         "ten000.bin",   "zero.bin"};
    std::set<std::string> names;
    // Servers may or may not list the folder itself and its parent, so both are left out of the
    // comparison.
    for (const auto& e : entries)
        if (std::string(e.fileName) != "." && std::string(e.fileName) != "..")
            names.insert(e.fileName);
    EXPECT_EQ(names, expected);

    const auto* ten = find("ten000.bin");
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->attributes, 128u);
    EXPECT_EQ(ten->sizeLow, 10000u);
    EXPECT_EQ(ten->sizeHigh, 0u);
    // The time as the server gives it: UTC here, to the minute at least.
    struct stat info {};
    ASSERT_EQ(::stat((root() / "ten000.bin").c_str(), &info), 0);
    const auto written = (std::uint64_t{ten->lastWriteTime.high} << 32) | ten->lastWriteTime.low;
    // The time counts 100-nanosecond steps from 1601. Dividing by 10,000,000 gives seconds, and
    // 11,644,473,600 is the number of seconds from 1601 to 1970, where st_mtime starts.
    const auto seconds = static_cast<std::int64_t>(written / 10'000'000) - 11644473600;
    // The local time is cut to the minute because a listing may carry no seconds. For a file
    // written at 12:34:56, a server that sends seconds differs by 56 and one that sends minutes by
    // 0; both pass.
    EXPECT_LE(std::abs(seconds - (info.st_mtime - info.st_mtime % 60)), 60);

    ASSERT_NE(find("readonly.txt"), nullptr);
    // 129 is the 128 of the ordinary file above plus 1 for read-only.
    EXPECT_EQ(find("readonly.txt")->attributes, 129u);
    ASSERT_NE(find("empty"), nullptr);
    // Only the directory bit is tested, so other attributes may be set beside it.
    EXPECT_EQ(find("empty")->attributes & 16u, 16u);
    EXPECT_NE(find("name with spaces.txt"), nullptr);
}

TEST_P(FtpLayer, ListsTenThousandEntriesAndAnEmptyFolder)
{
    ASSERT_TRUE(FtpSetCurrentDirectory(connection(), "many"));
    const auto entries = list();
    std::set<std::string> names;
    for (const auto& e : entries)
        names.insert(e.fileName);
    // The set drops duplicates, so 10,000 means that many different names; an entry repeated in
    // place of another would lower the count.
    EXPECT_EQ(names.size(), 10000u);
    EXPECT_TRUE(names.count("f00000.txt"));
    EXPECT_TRUE(names.count("f09999.txt"));

    // The path is absolute because the current directory is now /many.
    ASSERT_TRUE(FtpSetCurrentDirectory(connection(), "/empty"));
    FindData data;
    // An empty folder gives no handle at all: the first call already fails with the end-of-list
    // code.
    EXPECT_EQ(FtpFindFirstFile(connection(), &data), nullptr);
    EXPECT_EQ(GetLastError(), 18u);
}

TEST_P(FtpLayer, RefusesControlCharactersBeforeSending)
{
    const auto folder = enterScratch();
    ASSERT_TRUE(upload("keep.txt", "keep"));
    // CR LF ends an FTP command, so if this were sent as it stands, the server would read a second
    // command that deletes keep.txt.
    const char* hostile = "x\r\nDELE keep.txt";
    EXPECT_FALSE(FtpDeleteFile(connection(), hostile));
    // 87 rather than 12003 shows that the name was turned down by the client and not by the
    // server.
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(FtpSetCurrentDirectory(connection(), "a\nb"));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(FtpCreateDirectory(connection(), hostile));
    // The old name is valid here, so this covers the check of the new one.
    EXPECT_FALSE(FtpRenameFile(connection(), "keep.txt", hostile));
    EXPECT_EQ(FtpOpenFile(connection(), hostile, kWrite, kBinary), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    // 0xFF, in no UTF-8 text, starts a Telnet command: here an interrupt and a data mark.
    const char* telnet = "keep.txt\xFF\xF4\xFF\xF2";
    EXPECT_FALSE(FtpDeleteFile(connection(), telnet));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(FtpRenameFile(connection(), "keep.txt", telnet));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(FtpSetCurrentDirectory(connection(), telnet));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(FtpOpenFile(connection(), telnet, kWrite, kBinary), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_TRUE(fs::exists(root() / folder / "keep.txt"));
    // Exactly one entry means that neither the folder nor the upload with a bad name was created,
    // in whatever spelling.
    EXPECT_EQ(std::distance(fs::directory_iterator(root() / folder), fs::directory_iterator()), 1);

    // User name and password go out as commands of their own during the log-in, so each needs the
    // check; in the last pair only the password is bad.
    for (const auto& [user, password] : {std::pair{"anonymous\r\nDELE x", "x"},
                                         std::pair{"anonymous\xFF\xF4", "x"},
                                         std::pair{"anonymous", "x\xFF\xF2"}}) {
        SCOPED_TRACE(user);
        FtpSession injected(port(), flags(), user, password);
        EXPECT_EQ(injected.connection, nullptr);
        EXPECT_EQ(injected.error, 87u);
    }
}

// Runs each FtpLayer test four times, under names such as
// Servers/FtpLayer.ListsTheFixtureTree/vsftpd_active.
INSTANTIATE_TEST_SUITE_P(Servers, FtpLayer,
                         ::testing::Values(Target{"pyftpdlib", true}, Target{"pyftpdlib", false},
                                           Target{"vsftpd", true}, Target{"vsftpd", false}),
                         targetName);
// The derived class shares the fixture but not its tests, so only the named-user test runs here,
// and only on the server that has the user.
INSTANTIATE_TEST_SUITE_P(Servers, FtpLayerNamedUser,
                         ::testing::Values(Target{"pyftpdlib", true}, Target{"pyftpdlib", false}),
                         targetName);

TEST(FtpLayerVsftpd, AnUploadTheServerRefusesFailsAtTheOpen)
{
    // The root of vsftpd's tree is not writable for its anonymous user.
    FtpSession ftp(ftpPort("vsftpd"), kPassive);
    ASSERT_NE(ftp.connection, nullptr);
    // The refusal must show at the open; a caller that got a handle would learn of it only after
    // sending data.
    EXPECT_EQ(FtpOpenFile(ftp.connection, "refused.bin", kWrite, kBinary), nullptr);
    EXPECT_EQ(GetLastError(), 12003u);
    EXPECT_EQ(lastResponse().substr(0, 1), "5") << lastResponse();
    EXPECT_FALSE(fs::exists(ftpRoot("vsftpd") / "refused.bin"));
}

TEST(FtpLayerLargeFiles, AFileBeyondFourGibibytesIsListedAndReadWhole)
{
    // A sparse file on the server's disk: its size needs more than 32 bits.
    FtpSession ftp(ftpPort("pyftpdlib"), kPassive);
    ASSERT_NE(ftp.connection, nullptr);
    const auto folder = "scratch/" + uniqueName("large");
    ASSERT_TRUE(FtpCreateDirectory(ftp.connection, folder.c_str()));
    // 4,294,971,393 bytes, which splits into a high half of 1 and a low half of 4097. A size cut
    // to 32 bits would come out as 4097.
    const std::uint64_t size = (std::uint64_t{1} << 32) + 4097;
    const auto huge = ftpRoot("pyftpdlib") / folder / "huge.bin";
    // resize_file needs an existing file, so an empty one is created and closed first.
    std::ofstream(huge).close();
    fs::resize_file(huge, size);
    ASSERT_TRUE(FtpSetCurrentDirectory(ftp.connection, folder.c_str()));

    FindData entry;
    HINTERNET find = FtpFindFirstFile(ftp.connection, &entry);
    ASSERT_NE(find, nullptr) << GetLastError();
    InternetCloseHandle(find);
    EXPECT_STREQ(entry.fileName, "huge.bin");
    EXPECT_EQ(entry.sizeHigh, 1u);
    EXPECT_EQ(entry.sizeLow, 4097u);

    HINTERNET file = FtpOpenFile(ftp.connection, "huge.bin", kRead, kBinary);
    ASSERT_NE(file, nullptr) << GetLastError();
    // The bytes are counted in 64 bits and not kept: downloadAll would hold over 4 GiB in memory,
    // and a 32-bit sum would wrap round to 4097.
    std::uint64_t total = 0;
    bool ok = true;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        std::uint32_t n = 0;
        ok = InternetReadFile(file, chunk.data(), static_cast<std::uint32_t>(chunk.size()), &n);
        // The loop ends on a failed read as well as at the end of the file; ok tells the two apart
        // afterwards.
        if (!ok || n == 0)
            break;
        total += n;
    }
    EXPECT_TRUE(ok) << GetLastError();
    EXPECT_TRUE(InternetCloseHandle(file));
    EXPECT_EQ(total, size);
    fs::remove(huge);
}

TEST(FtpLayerConnect, RefusedConnectionIs12029)
{
    const SkifflineTest::RefusedPort refused;
    FtpSession ftp(static_cast<std::uint16_t>(refused.port()), kPassive);
    EXPECT_EQ(ftp.connection, nullptr);
    // The code saved by the constructor is compared, and it must differ from the 12015 of a
    // refused log-in, since here no server was reached.
    EXPECT_EQ(ftp.error, 12029u);
}

} // namespace
