// Faults no real server shows, from the misbehaving server; its user name picks the fault.
#include "FtpLayerFixture.h"

#include "inet/CancelToken.h"

#include "../support/SilentServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace SkifflineTest;

namespace {

FtpSession faulty(const char* fault, std::uint32_t flags = kPassive)
{
    return FtpSession(ftpPort("pyftpdlib_bad"), flags, fault, "x");
}

// A server that takes the connection and never greets: the log-in waits until the session's
// token is set from another thread, and then ends at once with 12017.
TEST(FtpFaults, ACancelFromAnotherThreadEndsALogIn)
{
    const SilentServer server;

    HINTERNET session = InternetOpen("FtpCancelTest/1.0", 1, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    const auto token = InternetCancelToken(session);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        token->cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    HINTERNET connection =
        InternetConnect(session, "127.0.0.1", server.port(), nullptr, nullptr, 1, 0);
    const auto error = GetLastError();
    const auto took = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_EQ(connection, nullptr);
    EXPECT_EQ(error, 12017u);
    EXPECT_LT(took, std::chrono::seconds(5)); // the greeting's time-out is 30 s
    InternetCloseHandle(session);
}

TEST(FtpFaults, FallsBackToPasvAndPortAndIgnoresThePasvAddress)
{
    // The server refuses EPSV and EPRT. Its PASV reply names 127.0.0.2, where nothing
    // listens: the data must go to the control connection's peer.
    for (const auto flags : {kPassive, 0u}) {
        SCOPED_TRACE(flags ? "passive" : "active");
        auto ftp = faulty("pasvother", flags);
        ASSERT_NE(ftp.connection, nullptr);
        HINTERNET file = FtpOpenFile(ftp.connection, "data.bin", kRead, kBinary);
        ASSERT_NE(file, nullptr) << GetLastError();
        std::string data;
        EXPECT_TRUE(downloadAll(file, data)) << GetLastError();
        EXPECT_TRUE(InternetCloseHandle(file));
        EXPECT_EQ(data.size(), 1000u);
    }
}

TEST(FtpFaults, TheTransferTypeIsTheOneAskedFor)
{
    // This server sends the last TYPE it was given as the file's content.
    auto ftp = faulty("echotype");
    ASSERT_NE(ftp.connection, nullptr);
    for (const auto& [flags, type] : {std::pair{1u, "A"}, std::pair{2u, "I"}}) {
        HINTERNET file = FtpOpenFile(ftp.connection, "any", kRead, flags);
        ASSERT_NE(file, nullptr) << GetLastError();
        std::string data;
        EXPECT_TRUE(downloadAll(file, data)) << GetLastError() << " " << lastResponse();
        EXPECT_TRUE(InternetCloseHandle(file));
        EXPECT_EQ(data, type);
    }
}

TEST(FtpFaults, AControlConnectionTheServerClosedComesBackInTheSameDirectory)
{
    // After a directory change the server hangs up when the connection is idle; it logs each
    // log-in, so the test knows that the client really came back on a new one.
    const auto logins = [] {
        std::ifstream log(envDirectory("SKIFFLINE_FTP_ENV") + "/pyftpdlib_bad.log");
        std::string line;
        int count = 0;
        while (std::getline(log, line))
            count += line == "log-in idleclose";
        return count;
    };
    const int before = logins();
    auto ftp = faulty("idleclose");
    ASSERT_NE(ftp.connection, nullptr);
    ASSERT_TRUE(FtpSetCurrentDirectory(ftp.connection, "pub/incoming"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(ftp.pwd(), "/pub/incoming");
    EXPECT_EQ(logins() - before, 2); // the first log-in and the one after the hang-up
}

TEST(FtpFaults, AnUnterminatedOrOverlongReplyIsInvalid)
{
    {
        auto ftp = faulty("noquote");
        ASSERT_NE(ftp.connection, nullptr);
        char buffer[260] = {};
        std::uint32_t length = sizeof buffer;
        EXPECT_FALSE(FtpGetCurrentDirectory(ftp.connection, buffer, &length));
        EXPECT_EQ(GetLastError(), 12152u);
        EXPECT_EQ(length, sizeof buffer);
    }
    {
        auto ftp = faulty("longreply");
        ASSERT_NE(ftp.connection, nullptr);
        EXPECT_FALSE(FtpCreateDirectory(ftp.connection, "folder"));
        EXPECT_EQ(GetLastError(), 12152u);
    }
}

TEST(FtpFaults, AShortTransferIsAnError)
{
    auto ftp = faulty("short");
    ASSERT_NE(ftp.connection, nullptr);
    HINTERNET file = FtpOpenFile(ftp.connection, "data.bin", kRead, kBinary);
    ASSERT_NE(file, nullptr) << GetLastError();
    std::string data;
    EXPECT_FALSE(downloadAll(file, data));
    EXPECT_EQ(GetLastError(), 12031u); // 40 of the 100 bytes announced: the connection reset
    // At most the 40 bytes sent, and those as the server sent them.
    ASSERT_LE(data.size(), 40u);
    for (std::size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(data[i]), i % 251) << i;
    InternetCloseHandle(file);
}

TEST(FtpFaults, ATransferTheServerReportsAsFailedIsAnError)
{
    auto ftp = faulty("failclose");
    ASSERT_NE(ftp.connection, nullptr);

    HINTERNET download = FtpOpenFile(ftp.connection, "data.bin", kRead, kBinary);
    ASSERT_NE(download, nullptr);
    std::string data;
    EXPECT_FALSE(downloadAll(download, data));
    EXPECT_EQ(GetLastError(), 12003u);
    EXPECT_EQ(lastResponse().substr(0, 3), "451");
    EXPECT_FALSE(InternetCloseHandle(download));

    HINTERNET upload = FtpOpenFile(ftp.connection, "up.bin", kWrite, kBinary);
    ASSERT_NE(upload, nullptr) << GetLastError();
    EXPECT_TRUE(uploadAll(upload, std::string(10000, 'u')));
    EXPECT_FALSE(InternetCloseHandle(upload));
    EXPECT_EQ(GetLastError(), 12003u);
    EXPECT_EQ(lastResponse().substr(0, 3), "451");
}

TEST(FtpFaults, AStalledReplyOrDataConnectionTimesOut)
{
    {
        auto ftp = faulty("stallcmd");
        ASSERT_NE(ftp.connection, nullptr);
        ftp.receiveTimeout(1500);
        EXPECT_FALSE(FtpCreateDirectory(ftp.connection, "never"));
        EXPECT_EQ(GetLastError(), 12002u);
    }
    {
        auto ftp = faulty("stalldata");
        ASSERT_NE(ftp.connection, nullptr);
        ftp.receiveTimeout(1500);
        HINTERNET file = FtpOpenFile(ftp.connection, "data.bin", kRead, kBinary);
        ASSERT_NE(file, nullptr) << GetLastError();
        std::string data;
        EXPECT_FALSE(downloadAll(file, data));
        EXPECT_EQ(GetLastError(), 12002u);
        InternetCloseHandle(file);
    }
    {
        // An active data connection the server never makes.
        auto ftp = faulty("noconnect", 0);
        ASSERT_NE(ftp.connection, nullptr);
        ftp.receiveTimeout(1500);
        EXPECT_EQ(FtpOpenFile(ftp.connection, "data.bin", kRead, kBinary), nullptr);
        EXPECT_EQ(GetLastError(), 12002u);
    }
}

TEST(FtpFaults, ListingsAreBounded)
{
    {
        // 65 MiB of listing is refused as a whole.
        auto ftp = faulty("hugelist");
        ASSERT_NE(ftp.connection, nullptr);
        FindData data;
        EXPECT_EQ(FtpFindFirstFile(ftp.connection, &data), nullptr);
        EXPECT_EQ(GetLastError(), 12152u);
    }
    {
        // A 20,000-byte line is skipped; the entries around it stay.
        auto ftp = faulty("longline");
        ASSERT_NE(ftp.connection, nullptr);
        FindData data;
        HINTERNET find = FtpFindFirstFile(ftp.connection, &data);
        ASSERT_NE(find, nullptr) << GetLastError();
        EXPECT_STREQ(data.fileName, "data.bin");
        ASSERT_TRUE(InternetFindNextFile(find, &data));
        EXPECT_STREQ(data.fileName, "folder");
        EXPECT_EQ(data.attributes, 16u);
        EXPECT_FALSE(InternetFindNextFile(find, &data));
        EXPECT_EQ(GetLastError(), 18u);
        InternetCloseHandle(find);
    }
}

} // namespace
