// What the HTTP class tests share: an event recorder, a scripted dialog backend installed for
// the test's thread, a scratch folder, and the addresses of the local test servers.
#pragma once

#include "../support/LocalFiles.h"
#include "../support/RaisedError.h"
#include "../support/ScriptedDialogBackend.h"
#include "../support/TestEnv.h"

#include <Skiffline/Error.h>
#include <Skiffline/HTTP.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace SkifflineTest {

struct RecordedRedirect {
    std::string requested;
    std::string redirected;
};

class EventRecorder : public Skiffline::HTTPEvents {
public:
    std::vector<std::string> statuses;
    std::vector<float> factors;
    std::vector<RecordedRedirect> redirects;
    // Called after a factor is recorded; a test may throw from it.
    std::function<void(float)> onProgress;

    void StatusChanged(const std::string& status) override { statuses.push_back(status); }
    void FileProgress(float factor) override
    {
        factors.push_back(factor);
        if (onProgress)
            onProgress(factor);
    }
    void Redirect(const std::string& requested, const std::string& redirected, bool&) override
    {
        redirects.push_back({requested, redirected});
    }
};

// An exception of the client's own, thrown from a listener.
struct ListenerAbort {};

// size bytes of byte(i % 251), as the scripted server's /bytes sends them.
inline std::string patternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// size printable bytes (no NUL), for answers that are read as text.
inline std::string textBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

inline std::string env(const std::string& name)
{
    return envValue("SKIFFLINE_HTTP_ENV", name);
}
inline std::string scriptUrl(const std::string& target)
{
    return "http://127.0.0.1:" + env("script_port") + target;
}
inline std::string nginxUrl(const std::string& target)
{
    return "http://127.0.0.1:" + env("nginx_port") + target;
}
inline std::string lighttpdUrl(const std::string& target)
{
    return "http://127.0.0.1:" + env("lighttpd_port") + target;
}
inline std::string apacheUrl(const std::string& target)
{
    return "http://127.0.0.1:" + env("apache_port") + target;
}
inline std::string tlsUrl(const std::string& target)
{
    return "https://localhost:" + env("nginx_tls_port") + target;
}
inline std::filesystem::path docroot()
{
    return env("docroot");
}

class HttpTest : public ::testing::Test {
protected:
    EventRecorder events; // declared first: it outlives the object that reports to it
    std::shared_ptr<ScriptedDialogBackend> dialogs = std::make_shared<ScriptedDialogBackend>();
    std::unique_ptr<Skiffline::HTTP> http;
    std::filesystem::path scratch;

    void SetUp() override
    {
        Skiffline::SetThreadDialogBackend(dialogs);
        http = std::make_unique<Skiffline::HTTP>();
        http->SetEventSink(&events);
        std::string pattern = (std::filesystem::temp_directory_path() / "skl-http-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
    }

    void TearDown() override
    {
        http.reset();
        Skiffline::SetThreadDialogBackend(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }

    // Connects to url and opens a request on it.
    void open(const std::string& url,
              Skiffline::sklHttpRequestType verb = Skiffline::SKL_HTTP_REQUEST_TYPE_GET,
              std::int32_t flags = 0)
    {
        http->Connect(url);
        http->OpenRequest(verb, flags);
    }

    // Runs work and returns the error it raised; fails the test when it raised none.
    static Skiffline::Error errorOf(const std::function<void()>& work)
    {
        return raisedBy(work);
    }
};

} // namespace SkifflineTest
