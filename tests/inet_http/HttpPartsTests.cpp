// The layer's pure pieces: header lists, locations and their redirects, response lookups.
#include <inet/http/HttpHeaderList.h>
#include <inet/http/HttpLocation.h>
#include <inet/http/HttpResponseHeaders.h>

#include <gtest/gtest.h>

namespace {

using namespace Skiffline::inet;

// These tests build their inputs in memory, so they need no session, connection or server. A base
// location made from connection parts resolves Location texts into absolute targets, and two
// locations are compared for origin. A parsed list of reply lines then answers by status line
// part, by header name and occurrence, and as one NUL-separated block.
TEST(HttpLocation, ResolvesRedirectTargets)
{
    const auto base = HttpLocation::forObject(false, "127.0.0.1", 8080, "/dir/page?q=1");
    struct Case {
        const char* location;
        bool resolves;
        bool secure;
        const char* host;
        std::uint16_t port;
        const char* target;
    };
    // "next" replaces what follows the last slash of the base path and drops its query, so
    // /dir/page?q=1 gives /dir/next. "//example.test:9/p" takes only the scheme from the base.
    // Port 99999 exceeds 65535 and is refused. In refused rows the last four columns are not
    // compared.
    const Case cases[] = {
        {"/other?x=y", true, false, "127.0.0.1", 8080, "/other?x=y"},
        {"next", true, false, "127.0.0.1", 8080, "/dir/next"},
        {"https://localhost/", true, true, "localhost", 443, "/"},
        {"http://[::1]:81/a b", true, false, "::1", 81, "/a%20b"},
        {"//example.test:9/p", true, false, "example.test", 9, "/p"},
        {"ftp://127.0.0.1/file", false, false, "", 0, ""},
        {"javascript:alert(1)", false, false, "", 0, ""},
        {"http://host:99999/", false, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        const auto resolved = base.resolve(c.location);
        ASSERT_EQ(resolved.has_value(), c.resolves) << c.location;
        if (!resolved)
            continue;
        EXPECT_EQ(resolved->secure, c.secure) << c.location;
        EXPECT_EQ(resolved->host, c.host) << c.location;
        EXPECT_EQ(resolved->port, c.port) << c.location;
        EXPECT_EQ(resolved->target, c.target) << c.location;
    }
}

TEST(HttpLocation, OriginComparesSchemeHostAndPort)
{
    const auto base = HttpLocation::forObject(false, "LocalHost", 80, "/");
    EXPECT_TRUE(base.sameOrigin(HttpLocation::forObject(false, "localhost", 80, "/x")));
    EXPECT_FALSE(base.sameOrigin(HttpLocation::forObject(false, "127.0.0.1", 80, "/")));
    EXPECT_FALSE(base.sameOrigin(HttpLocation::forObject(true, "localhost", 80, "/")));
    EXPECT_FALSE(base.sameOrigin(HttpLocation::forObject(false, "localhost", 81, "/")));
    EXPECT_EQ(HttpLocation::forObject(true, "::1", 443, "").url(), "https://[::1]:443/");
    EXPECT_EQ(HttpLocation::forObject(false, "h", 8080, "x").authority(), "h:8080");
}

TEST(HttpResponseHeaders, LooksUpHeadersAndStatusLine)
{
    const HttpResponseHeaders headers({"HTTP/1.0 404 Not Found Here\r\n", "X-A: 1\r\n",
                                       "x-a:  2 \r\n", "Content-Length: 12\r\n", "\r\n"});
    EXPECT_EQ(headers.statusCode(), 404);
    EXPECT_EQ(headers.firstLinePart(0), "HTTP/1.0");
    EXPECT_EQ(headers.firstLinePart(2), "Not Found Here");
    EXPECT_EQ(headers.value("X-A", 0), "1");
    EXPECT_EQ(headers.value("X-A", 1), "2");
    EXPECT_EQ(headers.value("X-A", 2), std::nullopt);
    // The array ends with the written NUL and the literal's own, so sizeof takes in both: one ends
    // the last header, one the list.
    static const char raw[] = "HTTP/1.0 404 Not Found Here\0X-A: 1\0x-a:  2 \0Content-Length: 12\0";
    EXPECT_EQ(headers.rawNulSeparated(), std::string(raw, sizeof raw)); // with the closing NUL
    EXPECT_EQ(HttpResponseHeaders::nameOfLevel(5), "Content-Length");
    EXPECT_EQ(HttpResponseHeaders::nameOfLevel(33), "Location");
    EXPECT_EQ(HttpResponseHeaders::nameOfLevel(67), "Warning");
    EXPECT_EQ(HttpResponseHeaders::nameOfLevel(19), "");
}

} // namespace
