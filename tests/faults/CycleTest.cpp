// Many connect, request and close cycles in one process against nginx, pyftpdlib and vsftpd:
// the open descriptors stay as they were and memory does not grow with the cycles.
#include "../support/TestEnv.h"
#include "FaultSupport.h"
#include "ProcessProbe.h"
#include "Watchdog.h"

#include <Skiffline/FTP.h>
#include <Skiffline/HTTP.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace SkifflineTest;

constexpr int kWarmUpCycles = 200;
constexpr int kHttpCycles = 10000;
// An FTP cycle logs in, asks FEAT and lists over a data connection of its own: some 4 ms
// against pyftpdlib and 8 ms against vsftpd (a process per session), with or without the
// sanitizers. 10,000 would take 80 s against vsftpd; a fifth of the HTTP count keeps each run
// well within a minute.
constexpr int kFtpCycles = 2000;
// A per-cycle leak of a few hundred bytes passes it; allocator noise does not.
constexpr std::int64_t kGrowthBound = 8 * 1024 * 1024;
constexpr std::chrono::seconds kBound{200};

struct Usage {
    std::size_t descriptors = 0;
    std::int64_t memory = 0;
};

Usage usageNow()
{
    return {openDescriptors(), heldMemoryBytes()};
}

// Runs cycle(i) count times; compares what the process holds after the warm-up with what it
// holds at the end. A cycle returns false when it failed (it reports why itself).
void expectNoGrowth(int count, const std::function<bool(int)>& cycle)
{
    Usage before;
    for (int i = 0; i < count; ++i) {
        if (i == kWarmUpCycles)
            before = usageNow();
        if (!cycle(i)) {
            ADD_FAILURE() << "cycle " << i << " failed";
            return;
        }
    }
    const Usage after = usageNow();
    ::testing::Test::RecordProperty("memory_growth", std::to_string(after.memory - before.memory));
    EXPECT_EQ(after.descriptors, before.descriptors);
    EXPECT_LT(after.memory - before.memory, kGrowthBound)
        << "from " << before.memory << " to " << after.memory << " bytes";
}

TEST(CycleTest, HttpConnectRequestCloseCyclesLeaveNothingBehind)
{
    const std::string url =
        "http://127.0.0.1:" + envValue("SKIFFLINE_HTTP_ENV", "nginx_port") + "/page.html";
    const std::string page =
        readFile(std::filesystem::path(envValue("SKIFFLINE_HTTP_ENV", "docroot")) / "page.html");
    const LocalFolder local;
    const auto target = local.path() / "page.html";
    const Watchdog watchdog("the HTTP cycles", kBound);
    expectNoGrowth(kHttpCycles, [&](int i) {
        Skiffline::HTTP http;
        http.Connect(url);
        http.OpenRequest();
        // Every hundredth cycle saves the page, the others read it as text.
        const bool saved = i % 100 == 0;
        const std::string got = saved ? (http.Download(target.string(), {}, true),
                                         readFile(target))
                                      : http.HTML();
        http.InternetStop();
        EXPECT_EQ(got, page) << "cycle " << i;
        return got == page;
    });
}

class FtpCycleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FtpCycleTest, ConnectListCloseCyclesLeaveNothingBehind)
{
    const std::string address =
        "127.0.0.1:" + envValue("SKIFFLINE_FTP_ENV", GetParam() + "_port");
    const Watchdog watchdog("the FTP cycles", kBound);
    expectNoGrowth(kFtpCycles, [&](int i) {
        Skiffline::FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        ftp.Connect(address, true);
        ftp.EnumerateFolder();
        const auto folders = ftp.Folders()->Count();
        ftp.InternetStop();
        // The root of each tree holds empty/, sub/, cases/, many/ and scratch/.
        EXPECT_EQ(folders, 5) << "cycle " << i;
        return folders == 5;
    });
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpCycleTest, ::testing::Values("pyftpdlib", "vsftpd"),
                         [](const auto& info) { return info.param; });

} // namespace
