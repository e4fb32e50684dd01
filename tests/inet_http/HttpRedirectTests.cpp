// Redirects followed by the layer: methods and bodies per status, the ones it cannot follow
// (the hop limit, other schemes), the security flags between HTTP and HTTPS, and credentials
// kept to their host.
#include "HttpLayerFixture.h"

#include <cstdlib>

namespace SkifflineTest {
namespace {

using namespace Skiffline::inet;

class HttpRedirectTest : public HttpLayerTest {
protected:
    static std::string redirect(int code, const std::string& to)
    {
        return "/redirect?code=" + std::to_string(code) + "&to=" + to;
    }
    static std::string tls(const std::string& path)
    {
        return "https://localhost:" + std::to_string(port("nginx_tls_port")) + path;
    }
    static std::string plain(const std::string& path)
    {
        return "http://127.0.0.1:" + std::to_string(nginxPort()) + path;
    }
};

TEST_F(HttpRedirectTest, EachStatusKeepsOrDropsMethodAndBody)
{
    struct Case {
        int code;
        const char* verb;
        const char* expectedLine; // the request line that reached /echo
        bool bodyKept;
    };
    const Case cases[] = {
        {301, "GET", "GET /echo HTTP/1.0", false},
        {302, "POST", "GET /echo HTTP/1.0", false},
        {303, "PUT", "GET /echo HTTP/1.0", false},
        {307, "POST", "POST /echo HTTP/1.0", true},
        {308, "POST", "POST /echo HTTP/1.0", true},
        {308, "PUT", "PUT /echo HTTP/1.0", true},
        {301, "PUT", "PUT /echo HTTP/1.0", true},
    };
    HINTERNET connection = connect(scriptPort());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.verb);
        HINTERNET request = open(connection, redirect(c.code, "/echo"), c.verb);
        const std::string body = std::string(c.verb) == "GET" ? "" : "payload";
        ASSERT_EQ(send(request, body), 0u);
        EXPECT_EQ(status(request), 200u);
        const std::string wire = readAll(request).bytes;
        EXPECT_EQ(wire.rfind(std::string(c.expectedLine) + "\r\n", 0), 0u) << wire;
        EXPECT_EQ(wire.find("payload") != std::string::npos, c.bodyKept) << wire;
    }
}

TEST_F(HttpRedirectTest, WithoutAutoRedirectTheRedirectIsTheResult)
{
    HINTERNET connection = connect(scriptPort());
    HINTERNET request = open(connection, redirect(302, "/elsewhere"), nullptr, kNoAutoRedirect);
    ASSERT_EQ(send(request), 0u);
    EXPECT_EQ(status(request), 302u);
    EXPECT_EQ(query(request, 33), "/elsewhere");

    // A redirect without Location is a result too, even when following.
    HINTERNET bare = open(connection, "/redirect?code=301");
    ASSERT_EQ(send(bare), 0u);
    EXPECT_EQ(status(bare), 301u);
    EXPECT_EQ(query(bare, 33), std::nullopt);
    EXPECT_EQ(lastQueryError, 12150u);
}

// A redirect the layer cannot follow is the response, left for the caller to read, as one
// that the caller asked not to follow: a Location with another scheme, a malformed one, and
// the twenty-first hop. Deliberately so: the send used to fail with 12156, which hid the
// status and the Location from the caller.
TEST_F(HttpRedirectTest, RedirectsThatCannotBeFollowedAreTheResult)
{
    const struct {
        std::string object;
        std::uint32_t status;
        const char* location;
    } cases[] = {
        {redirect(302, "ftp://127.0.0.1/file"), 302, "ftp://127.0.0.1/file"},
        {redirect(301, "file:///etc/passwd"), 301, "file:///etc/passwd"},
        {redirect(303, "gopher://127.0.0.1/"), 303, "gopher://127.0.0.1/"},
        {redirect(307, "javascript:alert(1)"), 307, "javascript:alert(1)"},
        {redirect(302, "http://127.0.0.1:99999/"), 302, "http://127.0.0.1:99999/"},
        {redirect(302, "http://bad host/"), 302, "http://bad host/"},
        {"/chain?n=21", 302, "/chain?n=0"},
    };
    HINTERNET connection = connect(scriptPort());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        HINTERNET request = open(connection, c.object);
        ASSERT_EQ(send(request), 0u);
        EXPECT_EQ(status(request), c.status);
        EXPECT_EQ(query(request, 33), c.location);
        EXPECT_EQ(readAll(request).error, 0u);
    }

    // Twenty hops are followed.
    HINTERNET twenty = open(connection, "/chain?n=20");
    ASSERT_EQ(send(twenty), 0u);
    EXPECT_EQ(readAll(twenty).bytes, "end of chain");
}

TEST_F(HttpRedirectTest, SwitchingBetweenHttpAndHttpsNeedsTheSecurityFlags)
{
    HINTERNET toHttpsConnection = connect(nginxPort());
    const std::string toHttps = "/redirect-to?to=" + tls("/page.html");
    EXPECT_EQ(send(open(toHttpsConnection, toHttps)), 12039u);

    HINTERNET allowed = open(toHttpsConnection, toHttps);
    const std::uint32_t flags = 0x4000;
    ASSERT_TRUE(InternetSetOption(allowed, kOptionSecurityFlags, &flags, sizeof flags));
    ASSERT_EQ(send(allowed), 0u);
    EXPECT_EQ(status(allowed), 200u);
    EXPECT_NE(readAll(allowed).bytes.find("Skiffline test page"), std::string::npos);

    HINTERNET toHttpConnection = connect(port("nginx_tls_port"), "localhost");
    const std::string toHttp = "/redirect-to?to=" + plain("/page.html");
    EXPECT_EQ(send(open(toHttpConnection, toHttp, nullptr, kSecure)), 12040u);
    HINTERNET back = open(toHttpConnection, toHttp, nullptr, kSecure);
    const std::uint32_t both = 0xC000;
    ASSERT_TRUE(InternetSetOption(back, kOptionSecurityFlags, &both, sizeof both));
    std::uint32_t stored = 0;
    std::uint32_t length = sizeof stored;
    ASSERT_TRUE(InternetQueryOption(back, kOptionSecurityFlags, &stored, &length));
    EXPECT_EQ(stored, both);
    ASSERT_EQ(send(back), 0u);
    EXPECT_EQ(status(back), 200u);
}

TEST_F(HttpRedirectTest, CredentialsStayWithTheirHost)
{
    HINTERNET connection = connect(scriptPort(), "127.0.0.1", "user", "secret");
    // Same host: the server's challenge is answered after the redirect.
    HINTERNET same = open(connection, redirect(302, "/basic?user=user%26pass=secret"));
    ASSERT_EQ(send(same), 0u);
    EXPECT_EQ(status(same), 200u);

    // Another host name (localhost for 127.0.0.1), another port: no Authorization goes out.
    const std::string header = "Authorization: Basic dXNlcjpzZWNyZXQ=\r\nCookie: a=b\r\n";
    for (const std::string& to :
         {"http://localhost:" + std::to_string(scriptPort()) + "/echo", plain("/dav/none")}) {
        HINTERNET request = open(connection, redirect(307, to));
        ASSERT_TRUE(HttpAddRequestHeaders(request, header.c_str(), header.size(), 0x20000000));
        ASSERT_EQ(send(request), 0u);
        const std::string wire = query(request, 0x80000000 | 22).value_or("");
        EXPECT_EQ(wire.find("Authorization"), std::string::npos) << wire;
        EXPECT_EQ(wire.find("Cookie"), std::string::npos) << wire;
    }
}

} // namespace
} // namespace SkifflineTest
