// Shared set-up of the HTTP layer tests: a session, connections to the test servers and
// small helpers that send, read and query through the layer's own calls.
#pragma once

#include "../support/TestEnv.h"

#include <InternetApi.h>
#include <dialogs/DialogPrompts.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace SkifflineTest {

using Skiffline::inet::HINTERNET;

inline constexpr const char* kAgent = "SkifflineLayerTest/1.0";
inline constexpr std::uint32_t kSecure = 0x00800000;
inline constexpr std::uint32_t kNoAutoRedirect = 0x00200000;

class HttpLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session = Skiffline::inet::InternetOpen(kAgent, 1, nullptr, nullptr);
        ASSERT_NE(m_session, nullptr);
        // Questions to the user go to the thread's dialog backend, as in the HTTP class.
        Skiffline::inet::InternetSetPrompts(m_session, Skiffline::dialogPrompts());
    }
    void TearDown() override { Skiffline::inet::InternetCloseHandle(m_session); }

    static std::uint16_t port(const char* name) { return envPort("SKIFFLINE_HTTP_ENV", name); }
    static std::uint16_t scriptPort() { return port("script_port"); }
    static std::uint16_t nginxPort() { return port("nginx_port"); }

    HINTERNET connect(std::uint16_t port, const char* host = "127.0.0.1",
                      const char* user = nullptr, const char* password = nullptr)
    {
        HINTERNET connection = Skiffline::inet::InternetConnect(m_session, host, port, user,
                                                                password, 3, 0);
        EXPECT_NE(connection, nullptr) << Skiffline::inet::GetLastError();
        return connection;
    }

    // A request with "Accept: */*" (unless acceptAll is false).
    static HINTERNET open(HINTERNET connection, const std::string& object,
                          const char* verb = nullptr, std::uint32_t flags = 0, bool acceptAll = true)
    {
        static const char* const accept[] = {"*/*", nullptr};
        HINTERNET request = Skiffline::inet::HttpOpenRequest(
            connection, verb, object, nullptr, acceptAll ? accept : nullptr, flags);
        EXPECT_NE(request, nullptr) << Skiffline::inet::GetLastError();
        return request;
    }

    // Sends; 0 on success, else the last error.
    static std::uint32_t send(HINTERNET request, const std::string& body = {})
    {
        const bool ok = Skiffline::inet::HttpSendRequest(request, nullptr, 0,
                                                         body.empty() ? nullptr : body.data(),
                                                         static_cast<std::uint32_t>(body.size()));
        return ok ? 0 : Skiffline::inet::GetLastError();
    }

    struct Body {
        std::string bytes;
        std::uint32_t error = 0; // the failing read's error, 0 when the body ended cleanly
    };
    // Reads the body in 4,096-byte pieces, as the HTTP class does.
    static Body readAll(HINTERNET request)
    {
        Body body;
        char buffer[4096];
        for (;;) {
            std::uint32_t got = 0;
            if (!Skiffline::inet::InternetReadFile(request, buffer, sizeof buffer, &got)) {
                body.error = Skiffline::inet::GetLastError();
                return body;
            }
            if (got == 0)
                return body;
            body.bytes.append(buffer, got);
        }
    }

    // A query as text, or nothing (then lastQueryError says why).
    std::optional<std::string> query(HINTERNET request, std::uint32_t level,
                                     std::uint32_t* index = nullptr)
    {
        std::vector<char> buffer(4096);
        std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
        if (!Skiffline::inet::HttpQueryInfo(request, level, buffer.data(), &length, index)) {
            lastQueryError = Skiffline::inet::GetLastError();
            return std::nullopt;
        }
        return std::string(buffer.data(), length);
    }

    std::uint32_t status(HINTERNET request)
    {
        std::uint32_t value = 0;
        std::uint32_t length = sizeof value;
        if (!Skiffline::inet::HttpQueryInfo(request, 19 | 0x20000000, &value, &length, nullptr))
            return 0;
        return value;
    }

    static std::string script(const std::string& path)
    {
        return "http://127.0.0.1:" + std::to_string(scriptPort()) + path;
    }

    // The pattern of the scripted server's /bytes: byte(i % 251).
    static std::string pattern(std::size_t size, std::size_t from = 0)
    {
        std::string out(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            out[i] = static_cast<char>((from + i) % 251);
        return out;
    }

    HINTERNET m_session = nullptr;
    std::uint32_t lastQueryError = 0;
};

} // namespace SkifflineTest
