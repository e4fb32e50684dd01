// Cancel and ResumeIfPresent of the FTP class on every transport, against the real servers:
// plain FTP on pyftpdlib and vsftpd (passive and active), FTPS with explicit and implicit TLS
// on vsftpd, and SFTP on sshd. A transfer cancelled from its FileProgress handler or from
// another thread ends with 12017 whatever the error switch says and leaves the object in the
// directory it was in; the download or the upload then goes on where it ended, and the result
// is exact. Also: the edges of going on (an empty, a whole or a longer file on either side, a
// text, a part of another version), an upload of a file that shrinks or grows meanwhile, a
// stalled listing and log-ins cancelled, downloads broken off by the fault proxy and resumed,
// and the misbehaving server's refusals of SIZE and of REST, its SIZE that is not a number and
// its RETR that ignores REST.
#include "SftpTestSupport.h"

#include "../faults/FaultProxy.h"
#include "../faults/Watchdog.h"
#include "../support/SilentServer.h"

#include <Skiffline/Constants.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

using namespace SkifflineTest;
using Skiffline::FTP;
using Skiffline::SKL_ERROR_CANNOT_RESUME;
using Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY;

namespace {

using Clock = std::chrono::steady_clock;
using Factors = std::vector<float>;

constexpr std::int32_t kCancelled = 12017;
constexpr std::uint64_t kChunk = 4096;
constexpr std::uint64_t kBigSize = 64ull << 20;
constexpr const char* kFilter = "All Files|*.*";
// Every test step that talks to a server ends well within this, or the process is ended.
constexpr std::chrono::seconds kBound{100};

// --- files whose every byte says where it belongs -----------------------------------------------

// The byte at offset of the test files: each 8-byte word holds its own index, little-endian, so
// that bytes shifted, repeated or left out anywhere show.
char patternByte(std::uint64_t offset)
{
    return static_cast<char>((offset / 8) >> (8 * (offset % 8)));
}

void writePattern(const std::filesystem::path& path, std::uint64_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
        for (std::size_t i = 0; i < n; ++i)
            block[i] = patternByte(at + i);
        out.write(block.data(), static_cast<std::streamsize>(n));
        at += n;
    }
}

// Empty when the first `length` bytes of the file at path are the pattern's and, with whole,
// the file holds exactly those; else what differs. Read as a stream: the files are large.
std::string patternDiff(const std::filesystem::path& path, std::uint64_t length, bool whole = true)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return path.string() + " cannot be read: " + error.message();
    if (whole ? size != length : size < length)
        return path.string() + " holds " + std::to_string(size) + " bytes, not " +
               std::to_string(length);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::uint64_t at = 0; at < length;) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - at));
        if (!in.read(block.data(), static_cast<std::streamsize>(n)))
            return path.string() + " ends early at " + std::to_string(at);
        for (std::size_t i = 0; i < n; ++i)
            if (block[i] != patternByte(at + i))
                return path.string() + " differs at byte " + std::to_string(at + i);
        at += n;
    }
    return {};
}

// What FileProgress reports after total of length bytes.
float factorOf(std::uint64_t total, std::uint64_t length)
{
    return static_cast<float>(std::round(static_cast<double>(total) * 10000.0 /
                                         static_cast<double>(length)) /
                              100.0);
}

// --- the transports -----------------------------------------------------------------------------

enum class Kind { Ftp, Tls, Ssh };

struct Transport {
    const char* name;
    Kind kind;
    const char* server; // the fixture's name (pyftpdlib, vsftpd, ftps_explicit, ...)
    bool passive;
};

void PrintTo(const Transport& transport, std::ostream* out)
{
    *out << transport.name;
}

const Transport kPyftpdlibPassive{"pyftpdlib_passive", Kind::Ftp, "pyftpdlib", true};
const Transport kPyftpdlibActive{"pyftpdlib_active", Kind::Ftp, "pyftpdlib", false};
const Transport kVsftpdPassive{"vsftpd_passive", Kind::Ftp, "vsftpd", true};
const Transport kVsftpdActive{"vsftpd_active", Kind::Ftp, "vsftpd", false};
const Transport kExplicitTls{"ftpes_passive", Kind::Tls, "ftps_explicit", true};
const Transport kImplicitTls{"ftps_active", Kind::Tls, "ftps_implicit", false};
const Transport kSftp{"sftp", Kind::Ssh, "sftp", false};

const auto kEveryTransport =
    testing::Values(kPyftpdlibPassive, kPyftpdlibActive, kVsftpdPassive, kVsftpdActive,
                    kExplicitTls, kImplicitTls, kSftp);

std::string transportName(const testing::TestParamInfo<Transport>& info)
{
    return info.param.name;
}

// One server of a transport as the client sees it: the URL and account to connect with (to
// the server, or to a proxy in front of it), and where its login directory is on this disk.
class Endpoint {
public:
    explicit Endpoint(const Transport& transport) : m_transport(transport)
    {
        if (transport.kind == Kind::Tls)
            m_trust.emplace();
        if (transport.kind == Kind::Ssh)
            m_home.emplace();
    }

    const Transport& transport() const { return m_transport; }

    std::uint16_t port() const
    {
        switch (m_transport.kind) {
        case Kind::Ftp:
            return envPort(kFtpEnv, std::string(m_transport.server) + "_port");
        case Kind::Tls:
            return envPort(kSecureEnv, std::string(m_transport.server) + "_port");
        case Kind::Ssh:
            break;
        }
        return Sftp::port();
    }

    // Connects ftp to the server, or to a proxy on the port via that forwards to it.
    void connect(FTP& ftp, std::optional<std::uint16_t> via = std::nullopt) const
    {
        static constexpr std::array<const char*, 3> kSchemes = {"ftp://", "ftpes://", "sftp://"};
        std::string scheme = kSchemes[static_cast<std::size_t>(m_transport.kind)];
        if (m_transport.kind == Kind::Tls && std::string(m_transport.server) == "ftps_implicit")
            scheme = "ftps://";
        const std::string url = scheme + "127.0.0.1:" + std::to_string(via ? *via : port());
        if (m_transport.kind == Kind::Ssh)
            ftp.Connect(url, m_transport.passive, Sftp::user(), Sftp::password());
        else
            ftp.Connect(url, m_transport.passive);
    }

    // The login directory on this machine's disk.
    std::filesystem::path root() const
    {
        switch (m_transport.kind) {
        case Kind::Ftp:
            return envValue(kFtpEnv, std::string(m_transport.server) + "_root");
        case Kind::Tls:
            return secure(std::string(m_transport.server) + "_root");
        case Kind::Ssh:
            break;
        }
        return Sftp::home();
    }

    // An SFTP client knows the server's host keys also under a proxy's port.
    void trustProxy(std::uint16_t proxyPort) const
    {
        if (!m_home)
            return;
        std::string lines = Sftp::file("known_hosts");
        const std::string known = Sftp::knownName();
        const std::string proxied = "[127.0.0.1]:" + std::to_string(proxyPort);
        for (auto at = lines.find(known); at != std::string::npos;
             at = lines.find(known, at + proxied.size()))
            lines.replace(at, known.size(), proxied);
        std::ofstream(m_home->knownHosts(), std::ios::app) << lines;
    }

private:
    Transport m_transport;
    std::optional<TrustTestAuthority> m_trust;
    std::optional<PrivateHome> m_home;
};

// A folder of the test's own under the server's scratch/, made and entered through ftp. The
// files in it are removed at the end; the folder stays (pyftpdlib keeps a session's folder as
// its working directory, and a later session would fail without it).
class RemoteFolder {
public:
    RemoteFolder(FTP& ftp, const Endpoint& endpoint)
        : m_disk(endpoint.root() / "scratch" / uniqueName("resume"))
    {
        ftp.ChangeDirectory("scratch/" + m_disk.filename().string(), true);
        directory = ftp.CurrentDirectory();
    }
    ~RemoteFolder()
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_disk, ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
    RemoteFolder(const RemoteFolder&) = delete;
    RemoteFolder& operator=(const RemoteFolder&) = delete;

    // A file of the folder on this machine's disk.
    std::filesystem::path operator/(const std::string& name) const { return m_disk / name; }

    std::string directory; // the current directory the server reported once it was entered

private:
    std::filesystem::path m_disk;
};

// Records the factors of FileProgress. It cancels the running operation from the handler at
// the first factor that reaches cancelAt, and sleeps pace in each call when asked to.
class Listener : public Skiffline::FTPEvents {
public:
    explicit Listener(FTP& ftp) : m_ftp(ftp) {}

    void FileProgress(float factor) override
    {
        factors.push_back(factor);
        latest = factor;
        if (cancelAt && factor >= *cancelAt) {
            cancelAt.reset();
            m_ftp.Cancel();
        }
        if (pace.count() > 0)
            std::this_thread::sleep_for(pace);
        if (then)
            std::exchange(then, nullptr)();
    }

    Factors factors;
    std::optional<float> cancelAt;
    std::chrono::microseconds pace{0};
    std::function<void()> then; // called once, at the next factor
    std::atomic<float> latest{0.0f}; // read by another thread

private:
    FTP& m_ftp;
};

void expectCancelled(const Skiffline::Error& error, const std::string& source)
{
    EXPECT_EQ(error.Number(), kCancelled) << error.Description();
    EXPECT_EQ(error.Source(), source);
    EXPECT_NE(error.Description().find("cancelled"), std::string::npos) << error.Description();
}

void download(FTP& ftp, const std::string& remote, const std::filesystem::path& local,
              bool resume, bool overwrite = false)
{
    ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, remote, overwrite, local.string(), 0, {},
                 kFilter, {}, resume);
}

void upload(FTP& ftp, const std::filesystem::path& local, const std::string& remote, bool resume)
{
    ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local.string(), remote, false, 0, {}, kFilter,
               {}, resume);
}

// A connected FTP object in a folder of its own on the transport's server, errors raised.
class FTPResume : public testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        ftp.RaiseInternetAPIErrors(true);
        endpoint.connect(ftp);
        remote.emplace(ftp, endpoint);
        ftp.SetEventSink(&listener);
    }
    void TearDown() override
    {
        ftp.SetEventSink(nullptr);
        ftp.InternetStop();
    }

    const Endpoint endpoint{GetParam()};
    FTP ftp;
    Listener listener{ftp};
    std::optional<RemoteFolder> remote;
    LocalFolder local{"ftp-resume"};
    const Watchdog watchdog{"an FTP resume test", kBound};
};

// --- cancelled from the handler, then resumed ---------------------------------------------------

TEST_P(FTPResume, ACancelledDownloadAndUploadGoOnWhereTheyEndedAndEndExact)
{
    writePattern(remote.value() / "source.bin", kBigSize);
    ftp.EnumerateFolder(); // FileProgress knows the size from the listing
    const auto target = local.path() / "got.bin";

    // Cancelled at 10 %, with the error switch off: raised all the same, the file kept closed.
    ftp.RaiseInternetAPIErrors(false);
    listener.cancelAt = 10.0f;
    expectCancelled(raisedBy([&] { download(ftp, "source.bin", target, false); }),
                    "FTP -- Download");
    // Nothing is written after the chunk whose handler cancelled.
    const std::uint64_t kept = listener.factors.size() * kChunk;
    EXPECT_GE(listener.factors.back(), 10.0f);
    EXPECT_LT(listener.factors.back(), 10.01f);
    EXPECT_EQ(patternDiff(target, kept), "");
    EXPECT_FALSE(isOpenInProcess(target));
    EXPECT_EQ(ftp.CurrentDirectory(), remote->directory);

    // Going on (ResumeIfPresent wins over OverWriteIfPresent): the rest is appended, and
    // FileProgress counts the bytes that were there.
    ftp.RaiseInternetAPIErrors(true);
    listener.factors.clear();
    download(ftp, "source.bin", target, true, true);
    ASSERT_FALSE(listener.factors.empty());
    EXPECT_EQ(listener.factors.size(), (kBigSize - kept) / kChunk);
    EXPECT_NEAR(listener.factors.front(), factorOf(kept + kChunk, kBigSize), 0.001);
    EXPECT_EQ(listener.factors.back(), 100.0f);
    EXPECT_EQ(patternDiff(target, kBigSize), "");

    // The same for an upload. The server holds some of what went before the cancel.
    const auto source = local.path() / "up.bin";
    writePattern(source, kBigSize);
    ftp.RaiseInternetAPIErrors(false);
    listener.factors.clear();
    listener.cancelAt = 10.0f;
    expectCancelled(raisedBy([&] { upload(ftp, source, "up.bin", false); }), "FTP -- Upload");
    const std::uint64_t sent = listener.factors.size() * kChunk;
    EXPECT_EQ(ftp.CurrentDirectory(), remote->directory);
    const auto held = std::filesystem::file_size(remote.value() / "up.bin");
    EXPECT_LE(held, sent);
    EXPECT_EQ(patternDiff(remote.value() / "up.bin", held, false), "");

    ftp.RaiseInternetAPIErrors(true);
    listener.factors.clear();
    upload(ftp, source, "up.bin", true);
    ASSERT_FALSE(listener.factors.empty());
    EXPECT_GE(listener.factors.front(), factorOf(held, kBigSize));
    EXPECT_EQ(listener.factors.back(), 100.0f);
    EXPECT_EQ(patternDiff(remote.value() / "up.bin", kBigSize), "");

    // The object is where it was, and lists.
    EXPECT_EQ(ftp.CurrentDirectory(), remote->directory);
    ftp.EnumerateFolder();
    EXPECT_EQ(ftp.Files()->Count(), 2);
    EXPECT_EQ(ftp.Files()->Item("up.bin")->Size(), static_cast<std::int32_t>(kBigSize));
}

// --- the edges of going on ----------------------------------------------------------------------

TEST_P(FTPResume, EmptyWholeLongerAndTextFilesAtEitherEnd)
{
    constexpr std::uint64_t kSize = 10000;
    const Factors whole{40.96f, 81.92f, 100.0f};
    writePattern(remote.value() / "ten.bin", kSize);
    ftp.EnumerateFolder();
    ftp.RaiseInternetAPIErrors(false); // the refusals below are raised all the same

    // A Cancel with nothing running is not remembered: the next operation is not cancelled.
    ftp.Cancel();

    // An empty local file, or none: the whole file comes, as without ResumeIfPresent.
    const auto target = local.path() / "ten.bin";
    writeFile(target, {});
    download(ftp, "ten.bin", target, true);
    EXPECT_EQ(listener.factors, whole);
    EXPECT_EQ(patternDiff(target, kSize), "");
    const auto missing = local.path() / "missing.bin";
    listener.factors.clear();
    download(ftp, "ten.bin", missing, true);
    EXPECT_EQ(listener.factors, whole);
    EXPECT_EQ(patternDiff(missing, kSize), "");

    // A text does not go on: the length of its part on one side is no offset into the other
    // (their line ends differ). Both ends are left as they were.
    using Skiffline::SKL_INTERNET_FLAG_TRANSFER_ASCII;
    const std::string text = "line\nline\n";
    writeFile(remote.value() / "text.txt", text);
    const auto textHere = local.path() / "text.txt";
    writeFile(textHere, text.substr(0, 5));
    auto error = raisedBy([&] {
        ftp.Download(SKL_INTERNET_FLAG_TRANSFER_ASCII, "text.txt", false, textHere.string(), 0,
                     {}, kFilter, {}, true);
    });
    EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_RESUME) << error.Description();
    EXPECT_EQ(readFile(textHere), text.substr(0, 5));
    writeFile(textHere, text);
    error = raisedBy([&] {
        ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_ASCII, textHere.string(), "text.txt", false, 0, {},
                   kFilter, {}, true);
    });
    EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_RESUME) << error.Description();
    EXPECT_EQ(error.Source(), "FTP -- Upload");
    EXPECT_EQ(readFile(remote.value() / "text.txt"), text);

    // A local file already whole: nothing moves, one factor of 100, the file as it was.
    const auto earlier = std::filesystem::last_write_time(target) - std::chrono::hours(24);
    std::filesystem::last_write_time(target, earlier);
    listener.factors.clear();
    download(ftp, "ten.bin", target, true);
    EXPECT_EQ(listener.factors, Factors{100.0f});
    EXPECT_EQ(patternDiff(target, kSize), "");
    EXPECT_EQ(std::filesystem::last_write_time(target), earlier);

    // A local file longer than the remote one is left as it is.
    const auto longer = local.path() / "longer.bin";
    writePattern(longer, kSize + 1);
    std::filesystem::last_write_time(longer, earlier);
    listener.factors.clear();
    error = raisedBy([&] { download(ftp, "ten.bin", longer, true); });
    EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_RESUME) << error.Description();
    EXPECT_EQ(error.Source(), "FTP -- Download");
    EXPECT_TRUE(listener.factors.empty());
    EXPECT_EQ(patternDiff(longer, kSize + 1), "");
    EXPECT_EQ(std::filesystem::last_write_time(longer), earlier);

    // An upload the server has no copy of goes whole; one it holds whole sends nothing more.
    const auto source = local.path() / "source.bin";
    writePattern(source, kSize);
    listener.factors.clear();
    upload(ftp, source, "fresh.bin", true);
    EXPECT_EQ(listener.factors, whole);
    EXPECT_EQ(patternDiff(remote.value() / "fresh.bin", kSize), "");
    listener.factors.clear();
    upload(ftp, source, "fresh.bin", true);
    EXPECT_EQ(listener.factors, Factors{100.0f});
    EXPECT_EQ(patternDiff(remote.value() / "fresh.bin", kSize), "");

    // A copy on the server longer than the local file is left alone, and nothing is sent.
    writePattern(remote.value() / "long.bin", kSize + 1);
    listener.factors.clear();
    error = raisedBy([&] { upload(ftp, source, "long.bin", true); });
    EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_RESUME) << error.Description();
    EXPECT_EQ(error.Source(), "FTP -- Upload");
    EXPECT_TRUE(listener.factors.empty());
    EXPECT_EQ(patternDiff(remote.value() / "long.bin", kSize + 1), "");

    EXPECT_EQ(ftp.CurrentDirectory(), remote->directory);
}

// A part of another version of the remote file does not go on, and stays as it was: one that
// differs in the bytes before the part's end, on every transport; one whose remote file is
// the same but has another modification time than when the part was begun, where the server
// tells the time (MDTM on FTP; SFTP then goes on, the bytes being the same).
TEST_P(FTPResume, APartOfAnotherVersionIsRefusedAndKept)
{
    constexpr std::uint64_t kSize = 300000;
    constexpr std::uint64_t kHeld = 100000;
    const auto source = remote.value() / "versions.bin";
    writePattern(source, kSize);
    const auto saved = std::filesystem::last_write_time(source) - std::chrono::hours(48);
    std::filesystem::last_write_time(source, saved);
    const auto target = local.path() / "versions.bin";
    download(ftp, "versions.bin", target, true); // begun where the record is kept
    std::filesystem::resize_file(target, kHeld);

    // Other bytes 1,000 before the part's end, the time as it was.
    {
        std::fstream change(source, std::ios::binary | std::ios::in | std::ios::out);
        change.seekp(kHeld - 1000);
        change.write("changed", 7);
    }
    std::filesystem::last_write_time(source, saved);
    listener.factors.clear();
    auto error = raisedBy([&] { download(ftp, "versions.bin", target, true); });
    EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_RESUME) << error.Description();
    EXPECT_EQ(error.Source(), "FTP -- Download");
    EXPECT_EQ(patternDiff(target, kHeld), "");
    EXPECT_TRUE(listener.factors.empty());

    // The same bytes, a day later.
    writePattern(source, kSize);
    std::filesystem::last_write_time(source, saved + std::chrono::hours(24));
    if (GetParam().kind == Kind::Ssh) {
        download(ftp, "versions.bin", target, true);
        EXPECT_EQ(patternDiff(target, kSize), "");
        return;
    }
    error = raisedBy([&] { download(ftp, "versions.bin", target, true); });
    EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_RESUME) << error.Description();
    EXPECT_NE(error.Description().find("changed since the local part was saved"),
              std::string::npos)
        << error.Description();
    EXPECT_EQ(patternDiff(target, kHeld), "");
    // Back at its time, it goes on.
    std::filesystem::last_write_time(source, saved);
    download(ftp, "versions.bin", target, true);
    EXPECT_EQ(patternDiff(target, kSize), "");
}

// --- an upload sends what the file holds, or fails ----------------------------------------------

// A local file cut short while it is sent (a log rotated) ends the upload with the system's
// "reached the end of the file" (38), whatever it had sent; one that grows meanwhile is sent
// up to the length it had when the upload began.
TEST_P(FTPResume, AnUploadOfAFileThatShrinksFailsAndOneThatGrowsSendsItsFirstLength)
{
    constexpr std::uint64_t kSize = 4 << 20;
    constexpr std::uint64_t kCut = 100000;
    const auto source = local.path() / "log.bin";
    writePattern(source, kSize);
    listener.then = [&] { std::filesystem::resize_file(source, kCut); };
    const auto error = raisedBy([&] { upload(ftp, source, "shrunk.bin", false); });
    EXPECT_EQ(error.Number(), 38) << error.Description();
    EXPECT_EQ(error.Source(), "FTP -- Upload");
    EXPECT_EQ(error.Description(), "Reached the end of the file.");
    // The server may still be storing what was in flight when the upload failed: one snapshot
    // of its copy, which holds no byte past the cut and none but the file's.
    const std::string sent = readFile(remote.value() / "shrunk.bin");
    EXPECT_LE(sent.size(), kCut);
    std::size_t same = 0;
    while (same < sent.size() && sent[same] == patternByte(same))
        ++same;
    EXPECT_EQ(same, sent.size()) << "the server's copy differs at byte " << same;
    EXPECT_EQ(ftp.CurrentDirectory(), remote->directory);

    writePattern(source, kSize);
    listener.then = [&] {
        std::ofstream(source, std::ios::binary | std::ios::app) << std::string(kCut, 'x');
    };
    upload(ftp, source, "grown.bin", false);
    EXPECT_EQ(patternDiff(remote.value() / "grown.bin", kSize), "");
}

INSTANTIATE_TEST_SUITE_P(Transports, FTPResume, kEveryTransport, transportName);

// --- cancelled from another thread --------------------------------------------------------------

// How a download is held up while the other thread cancels it: by a proxy that stops passing
// its data (the cancel must wake the wait), or by a handler that takes its time with each chunk.
enum class HeldUp { Stalled, Paced };

struct ThreadCase {
    Transport transport;
    HeldUp heldUp;
};

void PrintTo(const ThreadCase& c, std::ostream* out)
{
    *out << c.transport.name << (c.heldUp == HeldUp::Stalled ? " stalled" : " paced");
}

class FTPCancelFromAnotherThread : public testing::TestWithParam<ThreadCase> {};

TEST_P(FTPCancelFromAnotherThread, EndsADownloadWithinASecondAndTheDownloadGoesOnLater)
{
    const auto& c = GetParam();
    constexpr std::uint64_t kSize = 16u << 20;
    const Endpoint endpoint(c.transport);
    std::optional<FaultProxy> proxy;
    if (c.heldUp == HeldUp::Stalled) {
        // Each stalls after about 2 MB of the file: the proxy forwards FTP's data connections,
        // and SFTP's one connection carries everything.
        proxy.emplace(endpoint.port(),
                      c.transport.kind == Kind::Ssh
                          ? std::vector<std::string>{"--fault", "stall", "--after", "2000000"}
                          : std::vector<std::string>{"--ftp", "--fault", "data-stall", "--after",
                                                     "2000000"});
        endpoint.trustProxy(proxy->port());
    }
    const Watchdog watchdog("a download cancelled from another thread", kBound);
    FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    endpoint.connect(ftp, proxy ? std::optional(proxy->port()) : std::nullopt);
    const RemoteFolder remote(ftp, endpoint);
    writePattern(remote / "source.bin", kSize);
    ftp.EnumerateFolder();
    Listener listener(ftp);
    if (c.heldUp == HeldUp::Paced)
        listener.pace = std::chrono::milliseconds(2); // 4,096 chunks: more than 8 s
    ftp.SetEventSink(&listener);
    ftp.RaiseInternetAPIErrors(false);

    // The other thread cancels a moment after the first MiB came.
    std::atomic<Clock::rep> cancelledAt{0};
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && listener.latest < 6.25f; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelledAt = Clock::now().time_since_epoch().count();
        ftp.Cancel();
    });
    const LocalFolder local("ftp-resume");
    const auto target = local.path() / "got.bin";
    const auto error = raisedBy([&] { download(ftp, "source.bin", target, false); });
    const auto took = Clock::now() - Clock::time_point(Clock::duration(cancelledAt.load()));
    canceller.join();
    expectCancelled(error, "FTP -- Download");
    EXPECT_LT(took, std::chrono::seconds(1));
    const auto kept = std::filesystem::file_size(target);
    EXPECT_GE(kept, 1u << 20);
    EXPECT_LT(kept, kSize);
    EXPECT_EQ(patternDiff(target, kept), "");

    // The object goes on where it was: the download continues (the proxy stalls only once).
    ftp.RaiseInternetAPIErrors(true);
    listener.pace = {};
    EXPECT_EQ(ftp.CurrentDirectory(), remote.directory);
    download(ftp, "source.bin", target, true);
    EXPECT_EQ(patternDiff(target, kSize), "");
    ftp.SetEventSink(nullptr);
    ftp.InternetStop();
}

INSTANTIATE_TEST_SUITE_P(Transports, FTPCancelFromAnotherThread,
                         testing::Values(ThreadCase{kPyftpdlibPassive, HeldUp::Stalled},
                                         ThreadCase{kVsftpdPassive, HeldUp::Stalled},
                                         ThreadCase{kSftp, HeldUp::Stalled},
                                         ThreadCase{kPyftpdlibActive, HeldUp::Paced},
                                         ThreadCase{kExplicitTls, HeldUp::Paced},
                                         ThreadCase{kImplicitTls, HeldUp::Paced},
                                         ThreadCase{kSftp, HeldUp::Paced}),
                         [](const auto& info) {
                             return std::string(info.param.transport.name) +
                                    (info.param.heldUp == HeldUp::Stalled ? "_stalled"
                                                                          : "_paced");
                         });

// Waits that nothing ends but the 30-second time-out: a listing whose data stalls after
// 100,000 bytes, and a RETR that the server never answers (the proxy holds back the command
// and all after it). A cancel from another thread ends each at once, the lists are left as
// they were, and the operation then succeeds on the same object.
enum class Waiting { Listing, Download };

struct WaitCase {
    const char* name;
    Transport transport;
    Waiting waiting;
    std::vector<std::string> proxy; // the proxy's fault options
};

void PrintTo(const WaitCase& c, std::ostream* out)
{
    *out << c.name;
}

class FTPCancelAWait : public testing::TestWithParam<WaitCase> {};

TEST_P(FTPCancelAWait, ACancelFromAnotherThreadEndsItAndTheOperationThenSucceeds)
{
    const auto& c = GetParam();
    const bool listing = c.waiting == Waiting::Listing;
    const Endpoint endpoint(c.transport);
    FaultProxy proxy(endpoint.port(), c.proxy);
    const Watchdog watchdog(std::string("a wait cancelled: ") + c.name, kBound);
    const LocalFolder local("ftp-resume");
    const auto target = local.path() / "ten000.bin";
    FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    endpoint.connect(ftp, proxy.port());
    if (listing)
        ftp.ChangeDirectory("many");
    const std::string directory = ftp.CurrentDirectory();
    const auto operation = [&] {
        if (listing)
            ftp.EnumerateFolder();
        else
            download(ftp, "ten000.bin", target, false, true);
    };

    ftp.RaiseInternetAPIErrors(false);
    std::atomic<Clock::rep> cancelledAt{0};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancelledAt = Clock::now().time_since_epoch().count();
        ftp.Cancel();
    });
    const auto error = raisedBy(operation);
    const auto took = Clock::now() - Clock::time_point(Clock::duration(cancelledAt.load()));
    canceller.join();
    expectCancelled(error, listing ? "FTP -- EnumerateFolder" : "FTP -- Download");
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(ftp.Files()->Count(), 0);

    ftp.RaiseInternetAPIErrors(true);
    EXPECT_EQ(ftp.CurrentDirectory(), directory);
    operation();
    if (listing)
        EXPECT_EQ(ftp.Files()->Count(), 10000);
    else
        EXPECT_TRUE(readFile(target) == patternBytes(10000)); // the fixture's ten000.bin
    ftp.InternetStop();
}

INSTANTIATE_TEST_SUITE_P(
    Waits, FTPCancelAWait,
    testing::Values(
        WaitCase{"pyftpdlib_StalledListing", kPyftpdlibPassive, Waiting::Listing,
                 {"--ftp", "--fault", "data-stall", "--after", "100000"}},
        WaitCase{"vsftpd_StalledListing", kVsftpdPassive, Waiting::Listing,
                 {"--ftp", "--fault", "data-stall", "--after", "100000"}},
        WaitCase{"pyftpdlib_UnansweredRetr", kPyftpdlibPassive, Waiting::Download,
                 {"--ftp", "--fault", "control-stall", "--command", "RETR"}},
        WaitCase{"vsftpd_UnansweredRetr", kVsftpdPassive, Waiting::Download,
                 {"--ftp", "--fault", "control-stall", "--command", "RETR"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- broken off by the network, then resumed ----------------------------------------------------

struct Interruption {
    const char* name;
    Transport transport;
    std::vector<std::string> proxy; // the proxy's fault options
};

void PrintTo(const Interruption& c, std::ostream* out)
{
    *out << c.name;
}

class FTPResumeAfterAFault : public testing::TestWithParam<Interruption> {};

// A download that the network broke off ends in an error with what came on disk; going on
// fetches the rest, or nothing when the body had come whole and only the verdict was lost.
TEST_P(FTPResumeAfterAFault, ADownloadBrokenOffGoesOnToAnExactFile)
{
    const auto& c = GetParam();
    constexpr std::uint64_t kSize = 8u << 20;
    const Endpoint endpoint(c.transport);
    FaultProxy proxy(endpoint.port(), c.proxy);
    endpoint.trustProxy(proxy.port());
    const Watchdog watchdog(std::string("a download broken off by ") + c.name, kBound);
    FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    endpoint.connect(ftp, proxy.port());
    const RemoteFolder remote(ftp, endpoint);
    writePattern(remote / "source.bin", kSize);
    const LocalFolder local("ftp-resume");
    const auto target = local.path() / "got.bin";

    const auto error = raisedBy([&] { download(ftp, "source.bin", target, false); });
    EXPECT_TRUE(error.Number() == 12030 || error.Number() == 12031)
        << error.Number() << " " << error.Description();
    EXPECT_EQ(error.Source(), "FTP -- Download");
    // The file is made once the first bytes came; a fault may strike before that.
    std::error_code missing;
    const auto kept = std::filesystem::file_size(target, missing);
    if (!missing) {
        EXPECT_EQ(patternDiff(target, kept), "");
        EXPECT_FALSE(isOpenInProcess(target));
    }

    EXPECT_EQ(ftp.CurrentDirectory(), remote.directory);
    download(ftp, "source.bin", target, true);
    EXPECT_EQ(patternDiff(target, kSize), "");
    ftp.InternetStop();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FTPResumeAfterAFault,
    testing::Values(
        Interruption{"pyftpdlib_DataReset", kPyftpdlibPassive,
                     {"--ftp", "--fault", "data-reset", "--after", "1000000"}},
        Interruption{"vsftpd_DataReset", kVsftpdPassive,
                     {"--ftp", "--fault", "data-reset", "--after", "1000000"}},
        Interruption{"pyftpdlib_ControlClosed", kPyftpdlibPassive,
                     {"--ftp", "--fault", "control-close", "--after", "1000000"}},
        Interruption{"vsftpd_ControlClosed", kVsftpdPassive,
                     {"--ftp", "--fault", "control-close", "--after", "1000000"}},
        Interruption{"sftp_ConnectionReset", kSftp, {"--fault", "reset", "--after", "2000000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- servers that refuse REST or SIZE -----------------------------------------------------------

// An FTP object logged in to the misbehaving server with the fault of that user name.
class FaultyServer {
public:
    explicit FaultyServer(const char* fault)
    {
        ftp.RaiseInternetAPIErrors(true);
        ftp.Connect("127.0.0.1:" + std::to_string(envPort(kFtpEnv, "pyftpdlib_bad_port")), true,
                    fault, "x");
        ftp.SetEventSink(&listener);
    }
    ~FaultyServer()
    {
        ftp.SetEventSink(nullptr);
        ftp.InternetStop();
    }

    FTP ftp;
    Listener listener{ftp};
};

// The times the misbehaving server logged a passive data connection that no transfer took.
std::size_t unusedDataConnections()
{
    const std::string log = readFile(envDirectory(kFtpEnv) + "/pyftpdlib_bad.log");
    std::size_t count = 0;
    for (auto at = log.find("norest: data connection unused"); at != std::string::npos;
         at = log.find("norest: data connection unused", at + 1))
        ++count;
    return count;
}

// The server refuses REST: an upload goes on by APPE after the bytes the server holds, and a
// download cannot go on, which leaves the local file as it was rather than append the file
// from its start. The sizing found the refusal first: no data connection was opened for a
// REST that fails (over FTPS, one left unused takes up the TLS session the next must resume).
TEST(FTPResumeRefusals, WithoutRestAnUploadGoesOnByAppeAndADownloadIsRefused)
{
    const auto unusedBefore = unusedDataConnections();
    constexpr std::uint64_t kSize = 300000;
    constexpr std::uint64_t kHeld = 100000;
    const Watchdog watchdog("resumes on a server without REST", kBound);
    FaultyServer server("norest");
    const LocalFolder local("ftp-resume");
    const std::string name = uniqueName("appe") + ".bin"; // the server's files are shared
    writePattern(local.path() / "first.bin", kHeld);
    writePattern(local.path() / "whole.bin", kSize);
    upload(server.ftp, local.path() / "first.bin", name, false);

    server.listener.factors.clear();
    upload(server.ftp, local.path() / "whole.bin", name, true);
    ASSERT_FALSE(server.listener.factors.empty());
    EXPECT_EQ(server.listener.factors.front(), factorOf(kHeld + kChunk, kSize));
    EXPECT_EQ(server.listener.factors.back(), 100.0f);
    const auto back = local.path() / "back.bin";
    download(server.ftp, name, back, false);
    EXPECT_EQ(patternDiff(back, kSize), "");

    std::filesystem::resize_file(back, kHeld);
    const auto error = raisedBy([&] { download(server.ftp, name, back, true); });
    EXPECT_EQ(error.Number(), 12003) << error.Description();
    EXPECT_NE(error.Description().find("502"), std::string::npos) << error.Description();
    EXPECT_EQ(patternDiff(back, kHeld), "");

    download(server.ftp, name, back, false, true); // a last passive connection, for the log
    EXPECT_EQ(patternDiff(back, kSize), "");
    EXPECT_EQ(unusedDataConnections(), unusedBefore);
}

// The server refuses SIZE: a download goes on with REST alone. Told to go on from past the
// end, the server refuses the RETR, and the local file stays as it was.
TEST(FTPResumeRefusals, WithoutSizeADownloadGoesOnByRestAlone)
{
    const Watchdog watchdog("resumes on a server without SIZE", kBound);
    FaultyServer server("nosize");
    const LocalFolder local("ftp-resume");
    const std::string data = [] {
        std::string bytes(1000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % 251); // the server's data.bin
        return bytes;
    }();
    const auto target = local.path() / "data.bin";
    writeFile(target, data.substr(0, 400));
    download(server.ftp, "data.bin", target, true);
    EXPECT_TRUE(readFile(target) == data) << readFile(target).size() << " bytes";
    EXPECT_EQ(server.listener.factors, Factors{0.0f}); // no listing gave the size

    // (Longer by more than the bytes before the part's end that are fetched again to compare.)
    const auto longer = local.path() / "longer.bin";
    const std::string more = data + std::string(5000, 'm');
    writeFile(longer, more);
    EXPECT_EQ(raisedBy([&] { download(server.ftp, "data.bin", longer, true); }).Number(), 12003);
    EXPECT_TRUE(readFile(longer) == more) << readFile(longer).size() << " bytes";
}

// The server answers REST with 350 and then sends the file from its first byte: the bytes
// fetched again before the part's end are not the part's, and nothing is appended.
TEST(FTPResumeRefusals, AServerThatSendsFromTheStartAfterRestLeavesThePartAsItWas)
{
    constexpr std::uint64_t kSize = 100000;
    constexpr std::uint64_t kHeld = 40000;
    const Watchdog watchdog("a resume on a server that ignores REST", kBound);
    FaultyServer server("restzero");
    const LocalFolder local("ftp-resume");
    const auto target = local.path() / "big.bin";
    writePattern(target, kHeld);
    const auto error = raisedBy([&] { download(server.ftp, "big.bin", target, true); });
    EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_RESUME) << error.Description();
    EXPECT_EQ(error.Source(), "FTP -- Download");
    EXPECT_EQ(patternDiff(target, kHeld), "");
    EXPECT_TRUE(server.listener.factors.empty());
    // The same server's whole file is fine.
    download(server.ftp, "big.bin", target, false, true);
    EXPECT_EQ(patternDiff(target, kSize), "");
}

// A SIZE reply that is not a plain decimal number is no size: going on with an upload or a
// download is refused with 12152 before REST from it, STOR or RETR goes out; both files stay.
TEST(FTPResumeRefusals, ASizeThatIsNotADecimalNumberIsRefusedBeforeAnythingIsSent)
{
    const Watchdog watchdog("sizes that are not numbers", kBound);
    const LocalFolder local("ftp-resume");
    const auto part = local.path() / "part.bin";
    for (const char* fault : {"badsize-neg", "badsize-plus", "badsize-hex", "badsize-frac"}) {
        SCOPED_TRACE(fault);
        const std::string before = readFile(envDirectory(kFtpEnv) + "/pyftpdlib_bad.log");
        FaultyServer server(fault);
        writePattern(part, 50000);
        auto error = raisedBy([&] { upload(server.ftp, part, "data.bin", true); });
        EXPECT_EQ(error.Number(), 12152) << error.Description();
        error = raisedBy([&] { download(server.ftp, "data.bin", part, true); });
        EXPECT_EQ(error.Number(), 12152) << error.Description();
        EXPECT_EQ(patternDiff(part, 50000), "");
        EXPECT_TRUE(server.listener.factors.empty());
        // (The sizing itself asks whether the server takes REST, with REST 0.)
        std::string after = readFile(envDirectory(kFtpEnv) + "/pyftpdlib_bad.log");
        after.erase(0, before.size());
        for (auto at = after.find("badsize: REST 0\n"); at != std::string::npos;
             at = after.find("badsize: REST 0\n"))
            after.erase(at, 16);
        EXPECT_EQ(after.find("badsize: "), std::string::npos) << after;
    }
}

// --- a log-in cancelled -------------------------------------------------------------------------

// A server that takes the connection and never says anything, on every transport: Connect
// waits for its greeting (a TLS or SSH handshake) until another thread cancels, and then ends
// at once; the object connects again afterwards.
TEST(FTPCancelLogIn, ACancelFromAnotherThreadEndsAConnectThatWaitsForTheServer)
{
    const SilentServer server;
    const std::string silent = server.address();
    const PrivateHome home; // SFTP reads known_hosts from it
    const Watchdog watchdog("log-ins cancelled", kBound);

    for (const std::string scheme : {"ftp://", "ftpes://", "ftps://", "sftp://"}) {
        SCOPED_TRACE(scheme);
        FTP ftp; // the error switch is off
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ftp.Cancel();
        });
        const auto start = Clock::now();
        const auto error = raisedBy([&] { ftp.Connect(scheme + silent, true, "user", "secret"); });
        const auto took = Clock::now() - start;
        canceller.join();
        expectCancelled(error, "FTP::Connect");
        EXPECT_LT(took, std::chrono::milliseconds(1300)); // the greeting's time-out is 30 s

        ftp.RaiseInternetAPIErrors(true);
        ftp.Connect("127.0.0.1:" + std::to_string(envPort(kFtpEnv, "pyftpdlib_port")), true);
        EXPECT_EQ(ftp.CurrentDirectory(), "/");
        ftp.InternetStop();
    }
}

// --- the object's time-outs --------------------------------------------------------------------

using Skiffline::sklInternetOptions;
constexpr sklInternetOptions kConnectTimeout = Skiffline::SKL_INTERNET_OPTION_CONNECT_TIMEOUT;
constexpr sklInternetOptions kSendTimeout = Skiffline::SKL_INTERNET_OPTION_SEND_TIMEOUT;
constexpr sklInternetOptions kReceiveTimeout = Skiffline::SKL_INTERNET_OPTION_RECEIVE_TIMEOUT;
constexpr std::int32_t kShortMs = 800;
constexpr std::int32_t kLongMs = 60000;
// How much later than its time-out a stall may end: the engine's wait, the server's close.
constexpr auto kLeeway = std::chrono::seconds(3);

TEST(FTPTimeouts, AreReadAndSetByOptionNumberAndOthersAreRefusedWhateverTheSwitch)
{
    FTP ftp; // the error switch is off
    for (const auto option : {kConnectTimeout, kSendTimeout, kReceiveTimeout})
        EXPECT_EQ(ftp.Timeout(option), 30000) << option;
    ftp.SetTimeout(kSendTimeout, 1234);
    EXPECT_EQ(ftp.Timeout(kSendTimeout), 1234);
    const struct {
        std::int32_t option;
        std::int32_t milliseconds;
        std::int32_t number;
    } refused[] = {{Skiffline::SKL_INTERNET_OPTION_DATA_SEND_TIMEOUT, 1000, 12009},
                   {kReceiveTimeout, 0, 87}};
    for (const auto& r : refused) {
        const auto option = static_cast<sklInternetOptions>(r.option);
        const auto error = raisedBy([&] { ftp.SetTimeout(option, r.milliseconds); });
        EXPECT_EQ(error.Number(), r.number);
        EXPECT_EQ(error.Source(), "FTP -- SetTimeout");
    }
    const auto retries = Skiffline::SKL_INTERNET_OPTION_CONNECT_RETRIES;
    EXPECT_EQ(raisedBy([&] { ftp.Timeout(retries); }).Number(), 12009);
    EXPECT_EQ(ftp.Timeout(kReceiveTimeout), 30000);
}

// A server that takes the connection and never greets, on every transport: the connect time-out
// (the receive time-out is a minute) ends the connect with 12002 in about its time.
TEST(FTPTimeouts, AShortConnectTimeOutEndsAConnectThatWaitsForTheServer)
{
    const SilentServer server;
    const PrivateHome home; // SFTP reads known_hosts from it
    const Watchdog watchdog("connects that time out", kBound);
    for (const std::string scheme : {"ftp://", "ftpes://", "ftps://", "sftp://"}) {
        SCOPED_TRACE(scheme);
        FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        ftp.SetTimeout(kReceiveTimeout, kLongMs);
        ftp.SetTimeout(kConnectTimeout, kShortMs);
        const auto start = Clock::now();
        const auto error =
            raisedBy([&] { ftp.Connect(scheme + server.address(), true, "user", "secret"); });
        const auto took = Clock::now() - start;
        EXPECT_EQ(error.Number(), 12002) << error.Description();
        EXPECT_GE(took, std::chrono::milliseconds(kShortMs));
        EXPECT_LT(took, std::chrono::milliseconds(kShortMs) + kLeeway);
        ftp.InternetStop();
    }
}

// A transport and the proxy's fault options, as for the interruptions above.
using StallCase = Interruption;

class FTPReceiveTimeout : public testing::TestWithParam<StallCase> {};

// A download whose data stops coming, or whose RETR is never answered, ends with 12002 in about
// the receive time-out set on the connected object; the object then goes on.
TEST_P(FTPReceiveTimeout, EndsAStalledDownloadInAboutThatTime)
{
    const auto& c = GetParam();
    const Endpoint endpoint(c.transport);
    FaultProxy proxy(endpoint.port(), c.proxy);
    endpoint.trustProxy(proxy.port());
    const Watchdog watchdog(std::string("a download that times out: ") + c.name, kBound);
    FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    endpoint.connect(ftp, proxy.port());
    const RemoteFolder remote(ftp, endpoint);
    constexpr std::uint64_t kSize = 16u << 20;
    writePattern(remote / "source.bin", kSize);
    ftp.SetTimeout(kReceiveTimeout, kShortMs);
    const LocalFolder local("ftp-timeout");
    const auto target = local.path() / "got.bin";
    const auto start = Clock::now();
    const auto error = raisedBy([&] { download(ftp, "source.bin", target, false); });
    const auto took = Clock::now() - start;
    EXPECT_EQ(error.Number(), 12002) << error.Description();
    EXPECT_EQ(error.Source(), "FTP -- Download");
    EXPECT_GE(took, std::chrono::milliseconds(kShortMs));
    EXPECT_LT(took, std::chrono::milliseconds(kShortMs) + kLeeway);

    ftp.SetTimeout(kReceiveTimeout, kLongMs);
    download(ftp, "source.bin", target, true, true); // the proxy stalls only once
    EXPECT_EQ(patternDiff(target, kSize), "");
    ftp.InternetStop();
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, FTPReceiveTimeout,
    testing::Values(
        StallCase{"pyftpdlib_DataStalled", kPyftpdlibPassive,
                  {"--ftp", "--fault", "data-stall", "--after", "1000000"}},
        StallCase{"vsftpd_DataStalled", kVsftpdPassive,
                  {"--ftp", "--fault", "data-stall", "--after", "1000000"}},
        StallCase{"pyftpdlib_UnansweredRetr", kPyftpdlibPassive,
                  {"--ftp", "--fault", "control-stall", "--command", "RETR"}},
        StallCase{"sftp_Stalled", kSftp, {"--fault", "stall", "--after", "2000000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An upload that the server stops taking ends with 12002 in about the send time-out, the
// receive time-out being a minute: a STOR whose data connection is never read, and an SFTP
// upload whose writes are never acknowledged (a proxy that holds everything back once the
// log-in and the first acknowledgements passed).
TEST(FTPTimeouts, AShortSendTimeOutEndsAStalledUpload)
{
    const LocalFolder local("ftp-timeout");
    const auto source = local.path() / "source.bin";
    writeFile(source, {});
    std::filesystem::resize_file(source, 64u << 20); // more than the sockets' buffers hold
    const Watchdog watchdog("uploads that time out", kBound);
    // The time of the last chunk that went out: the stall begins after it.
    struct LastChunk : Skiffline::FTPEvents {
        Clock::time_point at = Clock::now();
        void FileProgress(float) override { at = Clock::now(); }
    };
    const auto expectTimedOut = [&](FTP& ftp, const std::string& remote) {
        ftp.SetTimeout(kReceiveTimeout, kLongMs);
        ftp.SetTimeout(kSendTimeout, kShortMs);
        LastChunk last;
        ftp.SetEventSink(&last);
        const auto error = raisedBy([&] { upload(ftp, source, remote, false); });
        const auto stalled = Clock::now() - last.at;
        ftp.SetEventSink(nullptr);
        EXPECT_EQ(error.Number(), 12002) << error.Description();
        EXPECT_EQ(error.Source(), "FTP -- Upload");
        EXPECT_GE(stalled, std::chrono::milliseconds(kShortMs) / 2);
        EXPECT_LT(stalled, std::chrono::milliseconds(kShortMs) + kLeeway);
    };
    {
        SCOPED_TRACE("STOR never read");
        FaultyServer server("stallstor");
        expectTimedOut(server.ftp, "up.bin");
    }
    {
        SCOPED_TRACE("SFTP writes never acknowledged");
        const Endpoint endpoint(kSftp);
        FaultProxy proxy(endpoint.port(), {"--fault", "stall", "--after", "20000"});
        endpoint.trustProxy(proxy.port());
        FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        endpoint.connect(ftp, proxy.port());
        ftp.ChangeDirectory("scratch");
        const std::string name = uniqueName("stalled") + ".bin";
        expectTimedOut(ftp, name);
        ftp.InternetStop();
        std::error_code ignored;
        std::filesystem::remove(endpoint.root() / "scratch" / name, ignored);
    }
}

} // namespace
