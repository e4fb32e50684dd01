// InternetCrackUrl of the Internet layer, and fCrackUrl over it.
#include "CrackBuffers.h"
#include "CrackUrl.h"
#include "inet/InternetApi.h"

#include <gtest/gtest.h>

#include <string>

using namespace Skiffline;
using SkifflineTest::CrackBuffers;

namespace {

constexpr std::uint32_t kDecode = 0x80000000;

struct CrackCase {
    const char* url;
    std::uint32_t flags;
    const char* scheme;
    std::int32_t number;
    const char* host;
    std::uint32_t port;
    const char* user;
    const char* password;
    const char* path;
    const char* extra;
};

const CrackCase kCrackCases[] = {
    {"http://www.example.com/index.html", kDecode, "http", 3, "www.example.com", 80, "", "",
     "/index.html", ""},
    {"https://us%20er:pa%40ss@Host.Example:8443/a%20b/c?q=1%202#frag", kDecode, "https", 4,
     "Host.Example", 8443, "us er", "pa@ss", "/a b/c", "?q=1 2#frag"},
    {"http://h/a%20b?q=%41", 0, "http", 3, "h", 80, "", "", "/a%20b", "?q=%41"},
    {"ftp://anonymous@127.0.0.1/pub/", kDecode, "ftp", 1, "127.0.0.1", 21, "anonymous", "",
     "/pub/", ""},
    {"gopher://g.example", kDecode, "gopher", 2, "g.example", 70, "", "", "", ""},
    {"HTTP://h:/#top", kDecode, "HTTP", 3, "h", 80, "", "", "/", "#top"},
    {"http://[::1]:65535/x", kDecode, "http", 3, "::1", 65535, "", "", "/x", ""},
    {"http://h:0/", kDecode, "http", 3, "h", 0, "", "", "/", ""},
    {"ftp://", kDecode, "ftp", 1, "", 21, "", "", "", ""},
    {"file:///tmp/a%20b", kDecode, "file", 5, "", 0, "", "", "/tmp/a b", ""},
    {"news:comp.lang.c++", kDecode, "news", 6, "", 0, "", "", "comp.lang.c++", ""},
    {"mailto:someone@example.com?subject=hi", kDecode, "mailto", 7, "", 0, "", "",
     "someone@example.com", "?subject=hi"},
    {"socks://proxy:1080", kDecode, "socks", 8, "proxy", 1080, "", "", "", ""},
    // The file-transfer schemes without a number of their own, each at its default port.
    {"sftp://u@[::1]/home/u", kDecode, "sftp", -1, "::1", 22, "u", "", "/home/u", ""},
    {"FTPS://h/a%20b", kDecode, "FTPS", -1, "h", 990, "", "", "/a b", ""},
    {"ftpes://h:2121/", kDecode, "ftpes", -1, "h", 2121, "", "", "/", ""},
    // Escaped controls other than NUL come back decoded in the path and extra information.
    {"http://h/%0D%0AHost:%20evil?msg=a%0Ab%09c#%7F", kDecode, "http", 3, "h", 80, "", "",
     "/\r\nHost: evil", "?msg=a\nb\tc#\x7F"},
};

} // namespace

TEST(InternetCrackUrl, SplitsEachSchemeIntoItsParts)
{
    for (const CrackCase& c : kCrackCases) {
        SCOPED_TRACE(c.url);
        CrackBuffers b(64);
        ASSERT_TRUE(b.crack(c.url, c.flags)) << inet::GetLastError();
        EXPECT_EQ(std::string(b.parts.scheme, b.parts.schemeLength), c.scheme);
        EXPECT_EQ(b.parts.schemeNumber, c.number);
        EXPECT_EQ(std::string(b.parts.hostName, b.parts.hostNameLength), c.host);
        EXPECT_EQ(b.parts.port, c.port);
        EXPECT_EQ(std::string(b.parts.userName, b.parts.userNameLength), c.user);
        EXPECT_EQ(std::string(b.parts.password, b.parts.passwordLength), c.password);
        EXPECT_EQ(std::string(b.parts.urlPath, b.parts.urlPathLength), c.path);
        EXPECT_EQ(std::string(b.parts.extraInfo, b.parts.extraInfoLength), c.extra);
        EXPECT_EQ(b.parts.urlPath[b.parts.urlPathLength], '\0');
    }
}

TEST(InternetCrackUrl, AComponentTooLongForItsBufferFailsWith122AndTheCapacityNeeded)
{
    CrackBuffers b(8);
    EXPECT_FALSE(b.crack("http://h/1234567"));
    ASSERT_EQ(inet::GetLastError(), 122u);
    EXPECT_EQ(b.parts.urlPathLength, 9u);
    EXPECT_EQ(std::string(b.parts.urlPath, 8), std::string(8, '\0')) << "nothing written";

    CrackBuffers fits(8);
    EXPECT_TRUE(fits.crack("http://h/123456"));
    EXPECT_EQ(std::string(fits.parts.urlPath, 8), std::string("/123456") + '\0');
    EXPECT_TRUE(fits.guardsIntact());
}

TEST(InternetCrackUrl, ANullBufferLeavesItsComponentOut)
{
    CrackBuffers b(16);
    b.parts.urlPath = nullptr;
    b.parts.urlPathLength = 0;
    ASSERT_TRUE(b.crack("http://h/a-path-much-longer-than-sixteen"));
    EXPECT_STREQ(b.parts.hostName, "h");
}

TEST(InternetCrackUrl, RefusesBadArguments)
{
    CrackBuffers b(16);
    EXPECT_FALSE(inet::InternetCrackUrl(nullptr, 0, kDecode, &b.parts));
    EXPECT_EQ(inet::GetLastError(), 87u);
    EXPECT_FALSE(inet::InternetCrackUrl("http://h/", 0, kDecode, nullptr));
    EXPECT_EQ(inet::GetLastError(), 87u);
    EXPECT_FALSE(inet::InternetCrackUrl("http://h/", 0, 0x1, &b.parts));
    EXPECT_EQ(inet::GetLastError(), 87u);
    b.parts.structSize = 59;
    EXPECT_FALSE(inet::InternetCrackUrl("http://h/", 0, kDecode, &b.parts));
    EXPECT_EQ(inet::GetLastError(), 87u);
}

TEST(InternetCrackUrl, ALengthOfZeroReadsUpToTheNulAndALengthReadsNoFurther)
{
    CrackBuffers whole(32);
    ASSERT_TRUE(inet::InternetCrackUrl("http://h/abc", 0, kDecode, &whole.parts));
    EXPECT_STREQ(whole.parts.urlPath, "/abc");

    CrackBuffers prefix(32);
    ASSERT_TRUE(inet::InternetCrackUrl("http://h/abc", 10, kDecode, &prefix.parts));
    EXPECT_STREQ(prefix.parts.urlPath, "/a");
}

TEST(CrackUrl, KeepsAnEscapedSpaceInTheQueryAndDecodesItInThePath)
{
    UrlRecord record;
    ASSERT_TRUE(fCrackUrl(record, "http://127.0.0.1:8080/my%20dir/f.txt?name=a%20b&x=1#p%20q"));
    EXPECT_EQ(record.scheme, "http");
    EXPECT_EQ(record.schemeNumber, 3);
    EXPECT_EQ(record.hostName, "127.0.0.1");
    EXPECT_EQ(record.port, 8080u);
    EXPECT_EQ(record.urlPath, "/my dir/f.txt");
    EXPECT_EQ(record.extraInfo, "?name=a%20b&x=1#p%20q");
    EXPECT_EQ(record.userName, "");
    EXPECT_EQ(record.password, "");
}

TEST(CrackUrl, AUrlWithoutQueryHasEmptyExtraInformation)
{
    UrlRecord record;
    ASSERT_TRUE(fCrackUrl(record, "ftp://user:secret@localhost/pub"));
    EXPECT_EQ(record.extraInfo, "");
    EXPECT_EQ(record.hostName, "localhost");
    EXPECT_EQ(record.userName, "user");
    EXPECT_EQ(record.password, "secret");
    EXPECT_EQ(record.urlPath, "/pub");
    EXPECT_EQ(record.port, 21u);
}

// Each part may take its whole buffer but for the NUL: there is no shorter limit of its own
// (such as 256 for a host name or 128 for a user name).
TEST(CrackUrl, AComponentOf1024CharactersDoesNotFitItsBuffer)
{
    const struct {
        const char* before;
        const char* after;
        std::string UrlRecord::*part;
        std::size_t written; // characters of the part that the URL writes around the a's
    } cases[] = {
        {"http://h/", "", &UrlRecord::urlPath, 1},   // the path's own "/"
        {"http://h/?", "", &UrlRecord::extraInfo, 1}, // its "?"
        {"http://", "/", &UrlRecord::hostName, 0},
        {"http://", "@h/", &UrlRecord::userName, 0},
        {"http://u:", "@h/", &UrlRecord::password, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + std::string("...") + c.after);
        const auto url = [&](std::size_t size) {
            return c.before + std::string(size - c.written, 'a') + c.after;
        };
        UrlRecord record;
        ASSERT_TRUE(fCrackUrl(record, url(1023))) << inet::GetLastError();
        EXPECT_EQ((record.*c.part).size(), 1023u);
        EXPECT_FALSE(fCrackUrl(record, url(1024)));
        EXPECT_EQ(inet::GetLastError(), 122u);
    }
}

TEST(CrackUrl, ReturnsFalseForAUrlThatCannotBeCracked)
{
    UrlRecord record;
    EXPECT_FALSE(fCrackUrl(record, "127.0.0.1/index.html"));
    EXPECT_FALSE(fCrackUrl(record, std::string("http://h/a\0b", 12)));
}
