// The FTP class over TLS against the real vsftpd servers of the fixture secure_servers:
// explicit (ftpes://) and implicit (ftps://) TLS, passive and active, with every member; the
// four ways a certificate fails; a server that refuses AUTH TLS; a refused log-in.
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
    const char* server;   // the fixture's name of the server: ftps_explicit, ftps_implicit
    bool passive;
};

void PrintTo(const SecureCase& c, std::ostream* out)
{
    *out << c.scheme << (c.passive ? " passive" : " active");
}

std::string url(const char* scheme, const std::string& server)
{
    return std::string(scheme) + "://127.0.0.1:" + secure(server + "_port");
}

class FTPSecure : public testing::TestWithParam<SecureCase> {
protected:
    TrustTestAuthority trust;
    Skiffline::FTP ftp;
    ProgressRecorder progress;
    LocalFolder local;
};

TEST_P(FTPSecure, EveryMemberWorksOverTls)
{
    const auto& c = GetParam();
    ftp.RaiseInternetAPIErrors(true);
    ftp.SetEventSink(&progress);
    ftp.Connect(url(c.scheme, c.server), c.passive);
    EXPECT_EQ(ftp.CurrentDirectory(), "/");

    // A folder of the test's own, made by the walk.
    const std::string folder = uniqueName("t");
    ftp.ChangeDirectory("scratch/" + folder, true);
    EXPECT_EQ(ftp.CurrentDirectory(), "/scratch/" + folder);
    const auto onDisk =
        std::filesystem::path(secure(std::string(c.server) + "_root")) / "scratch" / folder;

    const std::string bytes = patternBytes(10000);
    writeFile(local / "up.bin", bytes);
    ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "up.bin", "up.bin");
    EXPECT_EQ(progress.factors, (std::vector<float>{40.96f, 81.92f, 100.0f}));
    EXPECT_EQ(readFile(onDisk / "up.bin"), bytes);
    writeFile(local / "lines.txt", "a\nb\n");
    ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_ASCII, local / "lines.txt", "lines.txt");
    EXPECT_EQ(readFile(onDisk / "lines.txt"), "a\r\nb\r\n"); // vsftpd keeps the wire's bytes

    ftp.CreateDirectory("sub");
    ftp.Rename("up.bin", "moved.bin");
    ftp.EnumerateFolder();
    EXPECT_EQ(ftp.Files()->Count(), 2);
    EXPECT_EQ(ftp.Files()->Item("moved.bin")->Size(), 10000);
    EXPECT_EQ(ftp.Folders()->Count(), 1);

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
    ftp.Connect(url(c.scheme, c.server), c.passive, secure("test_user"), secure("test_password"));
    EXPECT_EQ(ftp.CurrentDirectory(), "/");
    ftp.InternetStop();
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPSecure,
                         testing::Values(SecureCase{"ftpes", "ftps_explicit", true},
                                         SecureCase{"ftpes", "ftps_explicit", false},
                                         SecureCase{"ftps", "ftps_implicit", true},
                                         SecureCase{"ftps", "ftps_implicit", false}),
                         [](const auto& info) {
                             return std::string(info.param.scheme) +
                                    (info.param.passive ? "_passive" : "_active");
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
