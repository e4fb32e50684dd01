// The access types of InternetStart: a given proxy, the environment's proxy settings, none.
// The scripted server answers proxy requests too. The address behind the proxy is a loopback
// one where nothing listens, so only a request that went through the proxy succeeds, and
// nothing ever leaves the machine.
#include "HttpTestSupport.h"

#include "../support/RefusedPort.h"
#include "../support/ScopedEnv.h"

#include <Skiffline/Constants.h>

#include <optional>

using namespace Skiffline;
using namespace SkifflineTest;

namespace {

std::string requestLine(const std::string& wire)
{
    return wire.substr(0, wire.find("\r\n"));
}

std::string proxy()
{
    return "127.0.0.1:" + env("script_port");
}

// Reached only through the proxy: the scripted server listens on 127.0.0.1 alone.
const std::string kBehindProxy = "http://127.0.0.2:9/echo";

} // namespace

class HttpProxyTest : public HttpTest {
protected:
    ScopedEnv httpProxy{"http_proxy", std::nullopt};
    ScopedEnv noProxy{"no_proxy", std::nullopt};

    std::string fetch(const std::string& url)
    {
        http->Connect(url);
        http->OpenRequest();
        return requestLine(http->HTML());
    }
};

TEST_F(HttpProxyTest, AGivenProxyCarriesTheRequest)
{
    http->InternetStart(SKL_INTERNET_OPEN_TYPE_PROXY, proxy());
    EXPECT_EQ(fetch(kBehindProxy), "GET " + kBehindProxy + " HTTP/1.0");
}

// The list is read as FTP's Connect reads it: names separated by spaces, commas or semicolons.
TEST_F(HttpProxyTest, TheBypassListGoesDirect)
{
    const RefusedPort refused;
    for (const char* list : {"127.0.0.1", "other.example 127.0.0.1", "other.example;127.0.0.1",
                             "other.example, 127.0.0.1"}) {
        SCOPED_TRACE(list);
        http->InternetStart(SKL_INTERNET_OPEN_TYPE_PROXY,
                            "127.0.0.1:" + std::to_string(refused.port()), list);
        EXPECT_EQ(fetch(scriptUrl("/echo")), "GET /echo HTTP/1.0");
    }
}

TEST_F(HttpProxyTest, PreconfiguredUsesTheEnvironmentsProxyAndItsExceptions)
{
    const ScopedEnv viaProxy("http_proxy", "http://" + proxy());
    EXPECT_EQ(fetch(kBehindProxy), "GET " + kBehindProxy + " HTTP/1.0");

    const RefusedPort refused;
    const ScopedEnv refusedProxy("http_proxy", "http://127.0.0.1:" + std::to_string(refused.port()));
    const ScopedEnv exception("no_proxy", std::string("127.0.0.1"));
    http->InternetStop();
    EXPECT_EQ(fetch(scriptUrl("/echo")), "GET /echo HTTP/1.0");
}

TEST_F(HttpProxyTest, DirectIgnoresTheEnvironmentsProxy)
{
    const RefusedPort refused;
    const ScopedEnv refusedProxy("http_proxy", "http://127.0.0.1:" + std::to_string(refused.port()));
    http->InternetStart(SKL_INTERNET_OPEN_TYPE_DIRECT);
    EXPECT_EQ(fetch(scriptUrl("/echo")), "GET /echo HTTP/1.0");
}
