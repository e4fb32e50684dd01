// The FTP class against pyftpdlib and vsftpd, through a proxy that breaks the control or the
// data connection in the middle of a transfer or a listing, and downloading onto a full disk:
// each ends in a clear error, with the partial file closed on disk, no descriptor left open,
// and the connection usable again in the directory it was in.
#include "../support/RaisedError.h"
#include "../support/TestEnv.h"
#include "FaultProxy.h"
#include "FaultSupport.h"
#include "ProcessProbe.h"
#include "TinyDisk.h"
#include "Watchdog.h"

#include <Skiffline/FTP.h>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

namespace {

using namespace SkifflineTest;
using Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY;

constexpr const char* kFtpEnv = "SKIFFLINE_FTP_ENV";
constexpr std::size_t kServedSize = 4000000;
// Far beyond the 30-second receive time-out.
constexpr std::chrono::seconds kBound{150};

std::uint16_t serverPort(const std::string& server)
{
    return envPort(kFtpEnv, server + "_port");
}

// A folder of the test's own under the server's scratch/ holding big.bin (the byte pattern),
// made on the server's disk. Only the file is removed at the end: pyftpdlib changes its own
// working directory to a session's, and one whose folder went would fail every later
// session; the next start of the servers makes fresh trees.
class ServedFolder {
public:
    explicit ServedFolder(const std::string& server)
        : relative("scratch/" + uniqueName("faults")),
          m_local(std::filesystem::path(envValue(kFtpEnv, server + "_root")) / relative)
    {
        std::filesystem::create_directories(m_local);
        writeFile(m_local / "big.bin", patternBytes(kServedSize));
    }
    ~ServedFolder()
    {
        std::error_code ignored;
        std::filesystem::remove(m_local / "big.bin", ignored);
    }
    ServedFolder(const ServedFolder&) = delete;
    ServedFolder& operator=(const ServedFolder&) = delete;

    const std::string relative; // from the login directory

private:
    std::filesystem::path m_local;
};

// --- A connection broken mid-operation --------------------------------------------------------

enum class Step { Download, Listing };

struct FtpFault {
    const char* name;
    std::vector<std::string> proxy;    // the proxy's fault options
    Step step;
    std::vector<std::int32_t> numbers; // the errors it may end in
    // Whether Download may have made its file: the transfer opens (and the file is made) once
    // the first bytes came, and whether a fault mid-transfer struck before that is timing's call.
    bool fileMayBeMade;
};

void PrintTo(const FtpFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class FtpFaultTest : public ::testing::TestWithParam<std::tuple<std::string, FtpFault>> {};

TEST_P(FtpFaultTest, EndsInAClearErrorAndTheConnectionComesBack)
{
    const std::string& server = std::get<0>(GetParam());
    const FtpFault& fault = std::get<1>(GetParam());
    const ServedFolder served(server);
    const LocalFolder local;
    const auto target = local.path() / "partial.bin";
    std::vector<std::string> arguments = {"--ftp"};
    arguments.insert(arguments.end(), fault.proxy.begin(), fault.proxy.end());
    FaultProxy proxy(serverPort(server), arguments);
    const auto descriptors = openDescriptors();
    {
        Skiffline::FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        const Watchdog watchdog(std::string("FTP through a proxy that does ") + fault.name, kBound);
        ftp.Connect(proxy.address(), true);
        ftp.ChangeDirectory(fault.step == Step::Listing ? "many" : served.relative);
        const std::string directory = ftp.CurrentDirectory();

        const auto error = raisedBy([&] {
            if (fault.step == Step::Listing)
                ftp.EnumerateFolder();
            else
                ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", false, target.string());
        });
        EXPECT_TRUE(isOneOf(error.Number(), fault.numbers))
            << error.Number() << " " << error.Description();
        EXPECT_EQ(error.Description(), faultText(error.Number()));
        EXPECT_EQ(error.Source(), fault.step == Step::Listing ? "FTP -- EnumerateFolder"
                                                              : "FTP -- Download");
        if (fault.step == Step::Listing) {
            // A listing cut short is not passed off as the folder's contents.
            EXPECT_EQ(ftp.Files()->Count(), 0);
        } else if (!fault.fileMayBeMade) {
            EXPECT_FALSE(std::filesystem::exists(target));
        } else if (std::filesystem::exists(target)) {
            const std::string partial = readFile(target);
            EXPECT_LE(partial.size(), kServedSize);
            EXPECT_TRUE(partial == patternBytes(partial.size())) << partial.size() << " bytes";
            EXPECT_FALSE(isOpenInProcess(target));
        }

        // The fault struck once: the object goes on, in the directory it was in.
        EXPECT_EQ(ftp.CurrentDirectory(), directory);
        if (fault.step == Step::Download) {
            ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", true, target.string());
            EXPECT_TRUE(readFile(target) == patternBytes(kServedSize));
        }
        ftp.InternetStop();
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FtpFaultTest,
    ::testing::Combine(
        ::testing::Values("pyftpdlib", "vsftpd"),
        ::testing::Values(
            FtpFault{"DataResetMidDownload",
                     {"--fault", "data-reset", "--after", "1000000"},
                     Step::Download,
                     {12031, 12030},
                     true},
            FtpFault{"ControlClosedMidDownload",
                     {"--fault", "control-close", "--after", "1000000"},
                     Step::Download,
                     {12031, 12030},
                     true},
            FtpFault{"ControlClosedMidListing",
                     {"--fault", "control-close", "--after", "100000"},
                     Step::Listing,
                     {12031, 12030},
                     false},
            FtpFault{"DataStalledBeforeItsFirstByte",
                     {"--fault", "data-stall"},
                     Step::Download,
                     {12002},
                     false},
            FtpFault{"DataStalledMidDownload",
                     {"--fault", "data-stall", "--after", "1000000"},
                     Step::Download,
                     {12002},
                     true},
            FtpFault{"NoReplyToRetr",
                     {"--fault", "control-stall", "--command", "RETR"},
                     Step::Download,
                     {12002},
                     false})),
    [](const auto& info) {
        return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
    });

// --- A full disk -------------------------------------------------------------------------------

class FtpFullDiskTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(FtpFullDiskTest, DownloadRaises112WithTheFileClosed)
{
    const std::string& server = std::get<0>(GetParam());
    const bool tiny = std::get<1>(GetParam());
    std::optional<TinyDisk> disk;
    std::string why;
    const auto target = fullDiskTarget(tiny, disk, why);
    if (target.empty())
        GTEST_SKIP() << why;
    const ServedFolder served(server);
    const auto descriptors = openDescriptors();
    {
        Skiffline::FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        ftp.Connect("127.0.0.1:" + std::to_string(serverPort(server)), true);
        ftp.ChangeDirectory(served.relative);
        const std::string directory = ftp.CurrentDirectory();
        const auto error = raisedBy([&] {
            ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", true, target.string());
        });
        EXPECT_EQ(error.Number(), 112);
        EXPECT_EQ(error.Description(), faultText(112));
        EXPECT_EQ(error.Source(), "FTP -- Download");
        EXPECT_FALSE(isOpenInProcess(target));
        if (tiny) {
            const std::string partial = readFile(target);
            EXPECT_LE(partial.size(), kTinyDiskSize);
            EXPECT_TRUE(partial == patternBytes(partial.size())) << partial.size() << " bytes";
        }
        // The transfer given up leaves the connection usable.
        EXPECT_EQ(ftp.CurrentDirectory(), directory);
        ftp.InternetStop();
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Disks, FtpFullDiskTest,
                         ::testing::Combine(::testing::Values("pyftpdlib", "vsftpd"),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param) +
                                    (std::get<1>(info.param) ? "_TinyTmpfs" : "_DevFull");
                         });

} // namespace
