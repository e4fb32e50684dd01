// The layer's SFTP download ended from another thread through the session's cancel token, and
// by the receive time-out when the server stops sending.
#include "../faults/FaultProxy.h"
#include "../faults/Watchdog.h"
#include "../support/LocalFiles.h"
#include "../support/ScopedEnv.h"
#include "../support/TestEnv.h"
#include "inet/CancelToken.h"
#include "inet/InternetApi.h"
#include "inet/Schemes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace SkifflineTest;
using namespace Skiffline::inet;

namespace {

std::string secure(const std::string& name)
{
    return envValue("SKIFFLINE_SECURE_ENV", name);
}

// Reads the file to its end; the bytes read and the error of a failed read (0 at the end).
std::pair<std::uint64_t, std::uint32_t> readToEnd(HINTERNET file,
                                                  std::function<void(std::uint64_t)> after)
{
    std::uint64_t total = 0;
    char chunk[4096];
    for (;;) {
        std::uint32_t n = 0;
        if (!InternetReadFile(file, chunk, sizeof chunk, &n))
            return {total, GetLastError()};
        if (n == 0)
            return {total, 0};
        total += n;
        after(total);
    }
}

// A cancel set while a download runs ends its next wait with 12017; the connection goes on.
TEST(SftpCancel, ACancelFromAnotherThreadEndsADownloadAndTheSessionGoesOn)
{
    const LocalFolder home("sftp-home");
    std::filesystem::create_directories(home.path() / ".ssh");
    writeFile(home.path() / ".ssh" / "known_hosts",
              readFile(envDirectory("SKIFFLINE_SECURE_ENV") + "/known_hosts"));
    const ScopedEnv homeVariable("HOME", home.path().string());
    const std::string name = uniqueName("cancel") + ".bin";
    const auto remote = std::filesystem::path(secure("sftp_home")) / "scratch" / name;
    constexpr std::uint64_t kSize = 64u << 20;
    writeFile(remote, std::string(kSize, 'x'));

    HINTERNET session = InternetOpen("Skiffline tests", 1, nullptr, nullptr);
    const auto token = InternetCancelToken(session);
    const auto port = static_cast<std::uint16_t>(std::stoi(secure("sftp_port")));
    HINTERNET connection =
        InternetConnect(session, *findScheme("sftp"), "127.0.0.1", port,
                        secure("test_user").c_str(), secure("test_password").c_str(), 0);
    ASSERT_NE(connection, nullptr) << GetLastError();
    ASSERT_TRUE(FtpSetCurrentDirectory(connection, "scratch"));

    HINTERNET file = FtpOpenFile(connection, name.c_str(), kGenericRead, 2);
    ASSERT_NE(file, nullptr) << GetLastError();
    // The other thread cancels once a MiB has come, while the reader goes on reading.
    std::atomic<bool> started{false};
    std::thread canceller([&] {
        for (int i = 0; i < 3000 && !started; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        token->cancel();
    });
    const auto [read, error] = readToEnd(file, [&](std::uint64_t total) {
        if (total >= (1u << 20) && !started) {
            started = true;
            canceller.join(); // the cancel is set; the transfer has not ended
        }
    });
    if (canceller.joinable())
        canceller.join();
    EXPECT_EQ(error, 12017u);
    EXPECT_GE(read, 1u << 20);
    EXPECT_LT(read, kSize);
    InternetCloseHandle(file);

    token->reset();
    char directory[1024] = {};
    std::uint32_t length = sizeof directory;
    ASSERT_TRUE(FtpGetCurrentDirectory(connection, directory, &length));
    EXPECT_EQ(std::filesystem::path(directory), std::filesystem::canonical(remote.parent_path()));
    HINTERNET again = FtpOpenFile(connection, "../ten000.bin", kGenericRead, 2);
    ASSERT_NE(again, nullptr) << GetLastError();
    EXPECT_EQ(readToEnd(again, [](std::uint64_t) {}), std::make_pair(std::uint64_t{10000}, 0u));
    InternetCloseHandle(again);
    InternetCloseHandle(session);
    std::filesystem::remove(remote);
}

// A server that stops sending in the middle of a download (a proxy that holds everything
// back after 2 MB): the read ends with 12002 once the receive time-out passed, and the layer
// does not wait for the stalled server to close the file and the SSH session.
TEST(SftpCancel, AStalledDownloadEndsAtTheReceiveTimeOut)
{
    const LocalFolder home("sftp-home");
    std::filesystem::create_directories(home.path() / ".ssh");
    const auto port = static_cast<std::uint16_t>(std::stoi(secure("sftp_port")));
    SkifflineTest::FaultProxy proxy(port, {"--fault", "stall", "--after", "2000000"});
    // The server's keys, known under the proxy's port.
    std::string known = readFile(envDirectory("SKIFFLINE_SECURE_ENV") + "/known_hosts");
    const std::string server = "[127.0.0.1]:" + std::to_string(port);
    const std::string proxied = "[127.0.0.1]:" + std::to_string(proxy.port());
    for (auto at = known.find(server); at != std::string::npos;
         at = known.find(server, at + proxied.size()))
        known.replace(at, server.size(), proxied);
    writeFile(home.path() / ".ssh" / "known_hosts", known);
    const ScopedEnv homeVariable("HOME", home.path().string());
    const std::string name = uniqueName("stall") + ".bin";
    const auto remote = std::filesystem::path(secure("sftp_home")) / "scratch" / name;
    constexpr std::uint64_t kSize = 16u << 20;
    writeFile(remote, std::string(kSize, 'x'));
    const SkifflineTest::Watchdog watchdog("a stalled SFTP download", std::chrono::seconds(60));

    HINTERNET session = InternetOpen("Skiffline tests", 1, nullptr, nullptr);
    HINTERNET connection =
        InternetConnect(session, *findScheme("sftp"), "127.0.0.1", proxy.port(),
                        secure("test_user").c_str(), secure("test_password").c_str(), 0);
    ASSERT_NE(connection, nullptr) << GetLastError();
    const std::uint32_t receiveMs = 1500;
    ASSERT_TRUE(InternetSetOption(connection, 6, &receiveMs, sizeof receiveMs));
    ASSERT_TRUE(FtpSetCurrentDirectory(connection, "scratch"));
    HINTERNET file = FtpOpenFile(connection, name.c_str(), kGenericRead, 2);
    ASSERT_NE(file, nullptr) << GetLastError();
    const auto start = std::chrono::steady_clock::now();
    const auto [read, error] = readToEnd(file, [](std::uint64_t) {});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error, 12002u);
    EXPECT_LT(read, kSize);
    EXPECT_LT(took, std::chrono::seconds(10));
    InternetCloseHandle(file);
    InternetCloseHandle(session);
    std::filesystem::remove(remote);
}

} // namespace
