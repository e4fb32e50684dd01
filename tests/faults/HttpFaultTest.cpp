// The HTTP class against nginx, through a proxy that breaks the connection in the middle of a
// response, and downloading onto a full disk: each ends in a clear error, with the partial file
// closed on disk and no descriptor left open.
#include "../support/RaisedError.h"
#include "../support/TestEnv.h"
#include "FaultProxy.h"
#include "FaultSupport.h"
#include "ProcessProbe.h"
#include "TinyDisk.h"
#include "Watchdog.h"

#include <Skiffline/HTTP.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace SkifflineTest;

constexpr std::size_t kServedSize = 4000000;
// Far beyond the 30-second receive time-out.
constexpr std::chrono::seconds kBound{150};

std::uint16_t nginxPort()
{
    return envPort("SKIFFLINE_HTTP_ENV", "nginx_port");
}

// A file of the byte pattern in nginx's WebDAV folder, removed at the end.
class ServedFile {
public:
    ServedFile()
        : m_name(uniqueName("faults") + ".bin"),
          m_path(std::filesystem::path(envValue("SKIFFLINE_HTTP_ENV", "docroot")) / "dav" / m_name)
    {
        writeFile(m_path, patternBytes(kServedSize));
    }
    ~ServedFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    ServedFile(const ServedFile&) = delete;
    ServedFile& operator=(const ServedFile&) = delete;

    // Its URL on the server at address ("host:port").
    std::string url(const std::string& address) const
    {
        return "http://" + address + "/dav/" + m_name;
    }

private:
    std::string m_name;
    std::filesystem::path m_path;
};

// --- A connection broken mid-response ---------------------------------------------------------

struct HttpFault {
    const char* name;
    const char* kind;                   // the proxy's fault
    int after;                          // the bytes of the response that pass first
    std::vector<std::int32_t> numbers;  // the errors it may end in
    const char* source;                 // where the error shows it came from
};

void PrintTo(const HttpFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class HttpFaultTest : public ::testing::TestWithParam<HttpFault> {};

TEST_P(HttpFaultTest, DownloadEndsInAClearErrorAndTheObjectGoesOn)
{
    const HttpFault& fault = GetParam();
    const ServedFile served;
    const LocalFolder local;
    const auto target = local.path() / "partial.bin";
    FaultProxy proxy(nginxPort(), {"--fault", fault.kind, "--after", std::to_string(fault.after)});
    const auto descriptors = openDescriptors();
    {
        Skiffline::HTTP http;
        const Watchdog watchdog(std::string("a download through a proxy that does ") + fault.kind,
                                kBound);
        http.Connect(served.url(proxy.address()));
        http.OpenRequest();
        const auto error = raisedBy([&] { http.Download(target.string()); });
        EXPECT_TRUE(isOneOf(error.Number(), fault.numbers))
            << error.Number() << " " << error.Description();
        EXPECT_EQ(error.Description(), faultText(error.Number()));
        EXPECT_EQ(error.Source(), fault.source);
        ASSERT_TRUE(std::filesystem::exists(target));
        const std::string partial = readFile(target);
        EXPECT_LE(partial.size(), static_cast<std::size_t>(fault.after));
        EXPECT_TRUE(partial == patternBytes(partial.size())) << partial.size() << " bytes";
        EXPECT_FALSE(isOpenInProcess(target));

        // The fault struck once: the same object now fetches the whole file through the proxy.
        http.Connect(served.url(proxy.address()));
        http.OpenRequest();
        EXPECT_EQ(http.Download(target.string(), {}, true), target.string());
        EXPECT_TRUE(readFile(target) == patternBytes(kServedSize));
        http.InternetStop();
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HttpFaultTest,
    // A send that failed leaves its own source: the header query that made it passes over the
    // failure, as the class documents, and the file is made; its first read reports the failure.
    ::testing::Values(
        HttpFault{"ResetMidBody", "reset", 1000000, {12031, 12030}, "HTTP -- QueryInfo"},
        HttpFault{"ClosedMidBody", "close", 1000000, {12031}, "HTTP -- QueryInfo"},
        HttpFault{"StalledMidBody", "stall", 1000000, {12002}, "HTTP -- QueryInfo"},
        // A byte every two seconds never stalls outright but stays under the low-speed floor.
        HttpFault{"TrickledMidBody", "trickle", 1000000, {12002}, "HTTP -- QueryInfo"},
        HttpFault{"StalledMidHeaders", "stall", 40, {12002}, "HTTP -- SendRequest"},
        HttpFault{"ResetBeforeTheResponse", "reset", 0, {12031, 12030}, "HTTP -- SendRequest"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A full disk -------------------------------------------------------------------------------

class HttpFullDiskTest : public ::testing::TestWithParam<bool> {};

TEST_P(HttpFullDiskTest, DownloadRaises112WithTheFileClosed)
{
    const bool tiny = GetParam();
    std::optional<TinyDisk> disk;
    std::string why;
    const auto target = fullDiskTarget(tiny, disk, why);
    if (target.empty())
        GTEST_SKIP() << why;
    const ServedFile served;
    const auto descriptors = openDescriptors();
    {
        Skiffline::HTTP http;
        http.Connect(served.url("127.0.0.1:" + std::to_string(nginxPort())));
        http.OpenRequest();
        const auto error = raisedBy([&] { http.Download(target.string(), {}, true); });
        EXPECT_EQ(error.Number(), 112);
        EXPECT_EQ(error.Description(), faultText(112));
        EXPECT_EQ(error.Source(), "HTTP -- QueryInfo"); // the source the header query left
        EXPECT_FALSE(isOpenInProcess(target));
        if (tiny) {
            const std::string partial = readFile(target);
            EXPECT_LE(partial.size(), kTinyDiskSize);
            EXPECT_TRUE(partial == patternBytes(partial.size())) << partial.size() << " bytes";
        }
        http.InternetStop();
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Disks, HttpFullDiskTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "TinyTmpfs" : "DevFull");
});

} // namespace
