// Helpers for tests of the Internet layer's FTP operations against the fixture servers.
#pragma once

#include "TestEnv.h"
#include "inet/InternetApi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace SkifflineTest {

using namespace Skiffline::inet;

inline constexpr std::uint32_t kPassive = 0x08000000;
inline constexpr std::uint32_t kRead = 0x80000000;
inline constexpr std::uint32_t kWrite = 0x40000000;
inline constexpr std::uint32_t kBinary = 2;

inline std::uint16_t ftpPort(const std::string& server)
{
    return static_cast<std::uint16_t>(std::stoi(envValue("SKIFFLINE_FTP_ENV", server + "_port")));
}

inline std::filesystem::path ftpRoot(const std::string& server)
{
    return envValue("SKIFFLINE_FTP_ENV", server + "_root");
}

// The text InternetGetLastResponseInfo gives now.
inline std::string lastResponse()
{
    std::uint32_t code = 0;
    char text[4096] = {};
    std::uint32_t length = sizeof text;
    if (!InternetGetLastResponseInfo(&code, text, &length))
        return {};
    return std::string(text, length);
}

inline std::string readLocal(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder name no other test process uses.
inline std::string uniqueName(const std::string& stem)
{
    static int counter = 0;
    return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Downloads a remote file in 4096-byte reads; false (last error kept) when a read failed.
inline bool downloadAll(HINTERNET file, std::string& data)
{
    char chunk[4096];
    for (;;) {
        std::uint32_t n = 0;
        if (!InternetReadFile(file, chunk, sizeof chunk, &n))
            return false;
        if (n == 0)
            return true;
        data.append(chunk, n);
    }
}

// Writes data in 4096-byte pieces; false (last error kept) when a write failed.
inline bool uploadAll(HINTERNET file, const std::string& data)
{
    for (std::size_t at = 0; at < data.size(); at += 4096) {
        std::uint32_t written = 0;
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4096, data.size() - at));
        if (!InternetWriteFile(file, data.data() + at, n, &written))
            return false;
    }
    return true;
}

// A session with one FTP connection, both closed at the end.
class FtpSession {
public:
    FtpSession(std::uint16_t port, std::uint32_t flags, const char* user = nullptr,
               const char* password = nullptr)
    {
        session = InternetOpen("Skiffline tests", 1, nullptr, nullptr);
        connection =
            InternetConnect(session, "127.0.0.1", port, user, password, kServiceFtp, flags);
        error = connection ? 0 : GetLastError();
    }
    ~FtpSession() { InternetCloseHandle(session); }
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Sets the connection's receive time-out (option 6) in milliseconds.
    void receiveTimeout(std::uint32_t ms)
    {
        ASSERT_TRUE(InternetSetOption(connection, 6, &ms, sizeof ms));
    }

    std::string pwd()
    {
        char buffer[260] = {};
        std::uint32_t length = sizeof buffer;
        if (!FtpGetCurrentDirectory(connection, buffer, &length))
            return "<error " + std::to_string(GetLastError()) + ">";
        return std::string(buffer, length);
    }

    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    std::uint32_t error = 0;
};

} // namespace SkifflineTest
