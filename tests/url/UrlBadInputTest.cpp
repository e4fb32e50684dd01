// Malformed and hostile URLs: every operation gives its false result with a clear last error.
#include "CrackUrl.h"
#include "inet/InternetApi.h"

#include <Skiffline/URLParts.h>

#include <gtest/gtest.h>

#include <string>

using namespace Skiffline;

namespace {

struct BadUrl {
    std::string url;
    std::uint32_t crackError;
    std::uint32_t canonicalError; // 0: canonicalising alone succeeds
};

const BadUrl kBadUrls[] = {
    {"http://h/a\r\nHost: evil", 12005, 12005},
    {"http://h/a\nb", 12005, 12005},
    {"http://h/a\tb", 12005, 12005},
    {std::string("http://h/a\0b", 12), 12005, 12005},
    // Escaped NULs, and escaped controls in the user information or the host.
    {"http://h/a?%00", 12005, 0},
    {"http://h/a%00b", 12005, 0},
    {"http://u%0A@h/", 12005, 0},
    {"http://u:p%0D%0A@h/", 12005, 0},
    {"http://h%0A/", 12005, 12005},
    {"http://h/%zz", 12005, 12005},
    {"http://h/%4", 12005, 12005},
    {"http://h/100%", 12005, 12005},
    {"http://h:65536/", 12005, 12005},
    {"http://h:123456/", 12005, 12005},
    {"http://h:8o/", 12005, 12005},
    {"http://h:-1/", 12005, 12005},
    {"http://bad host/", 12005, 12005},
    {"http://h\"x/", 12005, 12005},
    {"http://[::1/", 12005, 12005},
    {"http://[zz]:80/", 12005, 12005},
    // Parts too long for the buffers of 1,024 characters.
    {"http://" + std::string(1024, 'h') + "/", 122, 122},
    {"http://" + std::string(1024, 'u') + "@h/", 122, 122},
    {"http:/h/index.html", 12005, 0},
    {"gopherx://h/", 12006, 0},
    {"www.example.com/index.html", 12006, 0},
    {"localhost:8080/x", 12006, 0},
    {"://h/", 12006, 0},
    {"", 12006, 0},
};

} // namespace

TEST(BadUrl, GivesTheFalseResultWithAClearLastError)
{
    for (const BadUrl& bad : kBadUrls) {
        SCOPED_TRACE(bad.url);
        UrlRecord record;
        inet::SetLastError(0);
        EXPECT_FALSE(fCrackUrl(record, bad.url));
        EXPECT_EQ(inet::GetLastError(), bad.crackError);

        // The canonicaliser reads its input up to a NUL, so embedded NULs are not its case.
        if (bad.url.find('\0') == std::string::npos) {
            std::string buffer(1024, '\0');
            std::uint32_t length = 1024;
            const bool canonicalised =
                inet::InternetCanonicalizeUrl(bad.url.c_str(), buffer.data(), &length, 0);
            EXPECT_EQ(canonicalised, bad.canonicalError == 0);
            if (!canonicalised)
                EXPECT_EQ(inet::GetLastError(), bad.canonicalError);
        }

        URLParts parts;
        EXPECT_FALSE(parts.Canonicalize(bad.url, 0));
        EXPECT_EQ(parts.SchemeType(), SKL_INTERNET_SCHEME_DEFAULT);
    }
}
