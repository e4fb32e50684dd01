// The FTP class over TLS against the real vsftpd servers of the fixture secure_servers and the
// proftpd and pure-ftpd of ftpd_servers: explicit (ftpes://) and implicit (ftps://) TLS,
// passive and active, with every member; the four ways a certificate fails; a server that
// refuses AUTH TLS; a refused log-in.
#include "FtpTestSupport.h"
#include "SecureTestSupport.h"

#include "../support/ScopedEnv.h"

#include <Skiffline/Constants.h>

#include <thread>
#include <vector>

using namespace SkifflineTest;
using Skiffline::SKL_INTERNET_FLAG_TRANSFER_ASCII;
using Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY;

namespace {

struct SecureCase {
    const char* scheme;   // "ftpes" or "ftps"
    const char* server;   // the fixture's name of the server: ftps_explicit, proftpd_implicit...
    const char* tree;     // the fixture's name of its tree: ftps_explicit, proftpd...
    const char* env;      // the fixture's state directory
    const char* asciiOnDisk; // what the server stores of "a\r\nb\r\n" sent as text
    bool listsDots;          // its listing holds "." and ".."
    bool passive;

    std::string value(const std::string& name) const { return envValue(env, name); }
};

void PrintTo(const SecureCase& c, std::ostream* out)
{
    *out << c.server << (c.passive ? " passive" : " active");
}

std::string url(const char* scheme, const std::string& server, const char* env = kSecureEnv)
{
    return std::string(scheme) + "://127.0.0.1:" + envValue(env, server + "_port");
}

class FTPSecure : public testing::TestWithParam<SecureCase> {
protected:
    TrustTestAuthority trust{GetParam().env};
    Skiffline::FTP ftp;
    ProgressRecorder progress;
    LocalFolder local;
};

TEST_P(FTPSecure, EveryMemberWorksOverTls)
{
    const auto& c = GetParam();
    ftp.RaiseInternetAPIErrors(true);
    ftp.SetEventSink(&progress);
    ftp.Connect(url(c.scheme, c.server, c.env), c.passive);
    EXPECT_EQ(ftp.CurrentDirectory(), "/");

    // A folder of the test's own, made by the walk.
    const std::string folder = uniqueName("t");
    ftp.ChangeDirectory("scratch/" + folder, true);
    EXPECT_EQ(ftp.CurrentDirectory(), "/scratch/" + folder);
    const auto onDisk =
        std::filesystem::path(c.value(std::string(c.tree) + "_root")) / "scratch" / folder;

    const std::string bytes = patternBytes(10000);
    writeFile(local / "up.bin", bytes);
    ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "up.bin", "up.bin");
    EXPECT_EQ(progress.factors, (std::vector<float>{40.96f, 81.92f, 100.0f}));
    EXPECT_EQ(readFile(onDisk / "up.bin"), bytes);
    writeFile(local / "lines.txt", "a\nb\n");
    ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_ASCII, local / "lines.txt", "lines.txt");
    EXPECT_EQ(readFile(onDisk / "lines.txt"), c.asciiOnDisk);

    ftp.CreateDirectory("sub");
    ftp.Rename("up.bin", "moved.bin");
    ftp.EnumerateFolder();
    EXPECT_EQ(ftp.Files()->Count(), 2);
    EXPECT_EQ(ftp.Files()->Item("moved.bin")->Size(), 10000);
    EXPECT_EQ(ftp.Folders()->Count(), c.listsDots ? 3 : 1);

    progress.factors.clear();
    ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "moved.bin", false, local / "down.bin");
    EXPECT_EQ(progress.factors, (std::vector<float>{40.96f, 81.92f, 100.0f}));
    EXPECT_EQ(readFile(local / "down.bin"), bytes);
    ftp.Download(SKL_INTERNET_FLAG_TRANSFER_ASCII, "lines.txt", false, local / "down.txt");
    EXPECT_EQ(readFile(local / "down.txt"), "a\nb\n");

    ftp.Delete("moved.bin");
    EXPECT_FALSE(std::filesystem::exists(onDisk / "moved.bin"));
    ftp.ChangeDirectory("../..");
    EXPECT_EQ(ftp.CurrentDirectory(), "/");

    // The test account logs in too.
    ftp.Connect(url(c.scheme, c.server, c.env), c.passive, c.value("test_user"),
                c.value("test_password"));
    EXPECT_EQ(ftp.CurrentDirectory(), "/");
    ftp.InternetStop();
}

// vsftpd keeps the wire's bytes of a text; proftpd and pure-ftpd store their own line ends.
// (pure-ftpd has no rows here: its anonymous sessions may not rename or delete.)
const char* const kWireText = "a\r\nb\r\n";
const char* const kUnixText = "a\nb\n";

INSTANTIATE_TEST_SUITE_P(
    Servers, FTPSecure,
    testing::Values(
        SecureCase{"ftpes", "ftps_explicit", "ftps_explicit", kSecureEnv, kWireText, false, true},
        SecureCase{"ftpes", "ftps_explicit", "ftps_explicit", kSecureEnv, kWireText, false, false},
        SecureCase{"ftps", "ftps_implicit", "ftps_implicit", kSecureEnv, kWireText, false, true},
        SecureCase{"ftps", "ftps_implicit", "ftps_implicit", kSecureEnv, kWireText, false, false},
        SecureCase{"ftpes", "proftpd_explicit", "proftpd", kFtpdEnv, kUnixText, true, true},
        SecureCase{"ftpes", "proftpd_explicit", "proftpd", kFtpdEnv, kUnixText, true, false},
        SecureCase{"ftps", "proftpd_implicit", "proftpd", kFtpdEnv, kUnixText, true, true},
        SecureCase{"ftps", "proftpd_implicit", "proftpd", kFtpdEnv, kUnixText, true, false}),
    [](const auto& info) {
        const std::string server = info.param.server;
        // The vsftpd rows keep the names they have always had.
        const std::string name = server.starts_with("ftps_") ? info.param.scheme : server;
        return name + (info.param.passive ? "_passive" : "_active");
    });

// After a Cancel the session logs in again on a new control connection; the data connections
// that follow resume that connection's TLS session, as these servers insist on, however many
// (uploads, which read no new ticket from their data connections, among them), also after a
// second cancel.
class FTPSecureAfterCancel : public FTPSecure {};

// Cancels the running operation at its first progress event once armed.
class CancelOnFirstProgress : public Skiffline::FTPEvents {
public:
    explicit CancelOnFirstProgress(Skiffline::FTP& ftp) : m_ftp(ftp) {}
    void FileProgress(float) override
    {
        if (armed) {
            armed = false;
            m_ftp.Cancel();
        }
    }
    bool armed = false;

private:
    Skiffline::FTP& m_ftp;
};

TEST_P(FTPSecureAfterCancel, EveryDataConnectionResumesItsControlConnectionsSession)
{
    const auto& c = GetParam();
    CancelOnFirstProgress canceller(ftp);
    ftp.RaiseInternetAPIErrors(true);
    ftp.SetEventSink(&canceller);
    ftp.Connect(url(c.scheme, c.server, c.env), c.passive);
    const std::string folder = uniqueName("t");
    ftp.ChangeDirectory("scratch/" + folder, true);
    const auto onDisk =
        std::filesystem::path(c.value(std::string(c.tree) + "_root")) / "scratch" / folder;
    const std::string big = patternBytes(4 << 20);
    writeFile(onDisk / "big.bin", big);
    writeFile(local / "small.bin", patternBytes(1000));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove(local / "big.bin"); // the part the cancel kept
        canceller.armed = true;
        const auto error = raisedBy([&] {
            ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", false, local / "big.bin");
        });
        EXPECT_EQ(error.Number(), 12017) << error.Description();
        canceller.armed = false;
        for (int i = 0; i < 4; ++i) {
            const std::string name = "up" + std::to_string(round) + std::to_string(i) + ".bin";
            EXPECT_NO_THROW(
                ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "small.bin", name));
        }
        EXPECT_NO_THROW(ftp.EnumerateFolder());
        EXPECT_EQ(ftp.Files()->Count(), 1 + 4 * (round + 1));
        EXPECT_NO_THROW(ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", false,
                                     local / "whole.bin"));
        EXPECT_EQ(readFile(local / "whole.bin"), big);
        std::filesystem::remove(local / "whole.bin");
    }
    ftp.InternetStop();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, FTPSecureAfterCancel,
    testing::Values(
        SecureCase{"ftpes", "ftps_explicit", "ftps_explicit", kSecureEnv, kWireText, false, true},
        SecureCase{"ftpes", "proftpd_explicit", "proftpd", kFtpdEnv, kUnixText, true, true},
        SecureCase{"ftpes", "proftpd_explicit", "proftpd", kFtpdEnv, kUnixText, true, false},
        SecureCase{"ftps", "proftpd_implicit", "proftpd", kFtpdEnv, kUnixText, true, true},
        SecureCase{"ftpes", "pureftpd_explicit", "pureftpd", kFtpdEnv, kUnixText, true, true}),
    [](const auto& info) {
        return std::string(info.param.server) + (info.param.passive ? "_passive" : "_active");
    });

// Listings over data connections that the server opens, many at once so that some TLS
// handshakes run late: each lists the whole folder (libcurl has ended such an exchange before
// it read anything, which must not pass for an empty folder).
TEST(FTPSecureActive, ConcurrentListingsAreEachComplete)
{
    const TrustTestAuthority trust;
    const std::string folder = uniqueName("t");
    const auto onDisk =
        std::filesystem::path(secure("ftps_implicit_root")) / "scratch" / folder;
    std::filesystem::create_directories(onDisk);
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(onDisk / name, name);
    std::filesystem::permissions(onDisk, std::filesystem::perms::all);

    constexpr int kThreads = 6;
    constexpr int kRounds = 10;
    std::vector<std::vector<std::string>> problems(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            try {
                Skiffline::FTP ftp;
                ftp.RaiseInternetAPIErrors(true);
                ftp.Connect(url("ftps", "ftps_implicit"), false);
                ftp.ChangeDirectory("scratch/" + folder);
                for (int round = 0; round < kRounds; ++round) {
                    ftp.EnumerateFolder();
                    if (ftp.Files()->Count() != 3)
                        problems[t].push_back("listed " + std::to_string(ftp.Files()->Count()));
                }
                ftp.InternetStop();
            } catch (const Skiffline::Error& error) {
                problems[t].push_back(std::to_string(error.Number()) + " " + error.Description());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(problems[t], std::vector<std::string>{}) << "thread " << t;
}

// Every refusal ends Connect with its own number, and nothing falls back to the clear.
TEST(FTPSecureRefusals, CertificatesLogInsAndServersWithoutTlsEndConnect)
{
    const TrustTestAuthority trust;
    const std::string plain = "127.0.0.1:" + envValue(kFtpEnv, "vsftpd_port");
    const struct {
        const char* name;
        std::string url;
        std::optional<std::string> user;
        std::optional<std::string> password;
        std::int32_t number;
    } cases[] = {
        {"expired", url("ftpes", "ftps_expired"), {}, {}, 12037},
        {"wrong name", url("ftpes", "ftps_wrongname"), {}, {}, 12038},
        {"unknown authority", url("ftpes", "ftps_untrusted"), {}, {}, 12045},
        {"no AUTH TLS", "ftpes://" + plain, {}, {}, 12157},
        {"wrong password", url("ftpes", "ftps_explicit"), secure("test_user"), "not-it", 12015},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Skiffline::FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        const auto error = raisedBy([&] { ftp.Connect(c.url, true, c.user, c.password); });
        EXPECT_EQ(error.Number(), c.number) << error.Description();
        EXPECT_EQ(error.Source(), "FTP::Connect");
        // No session was made: the next call has no connection to use.
        EXPECT_EQ(raisedBy([&] { ftp.CurrentDirectory(); }).Source(), "FTP -- CurrentDirectory");
        ftp.InternetStop();
    }
}

} // namespace
