// InternetCanonicalizeUrl of the Internet layer, one row per flag.
#include "CrackBuffers.h"
#include "inet/InternetApi.h"

#include <Skiffline/Constants.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Skiffline;
using SkifflineTest::CrackBuffers;

namespace {

// The canonical form of url, or "error <code>".
std::string canonical(const std::string& url, std::int32_t flags, std::uint32_t capacity = 1024)
{
    std::string buffer(capacity, '\0');
    std::uint32_t length = capacity;
    if (!inet::InternetCanonicalizeUrl(url.c_str(), buffer.data(), &length,
                                       static_cast<std::uint32_t>(flags)))
        return "error " + std::to_string(inet::GetLastError());
    EXPECT_EQ(buffer[length], '\0');
    return buffer.substr(0, length);
}

struct CanonicalCase {
    const char* url;
    std::int32_t flags;
    const char* expected;
};

const CanonicalCase kCases[] = {
    // Default: unsafe characters encoded, existing escapes kept, "." and ".." resolved.
    {"HTTP://Example.COM/a b/./c/../d?x=<1>#f g", 0,
     "http://example.com/a%20b/d?x=%3C1%3E#f%20g"},
    {"http://h/a%2fb/%20", 0, "http://h/a%2fb/%20"},
    {"http://h/\xC3\xA9|{}", 0, "http://h/%C3%A9%7C%7B%7D"},
    {"http://h", 0, "http://h/"},
    {"http://h/../../a/./", 0, "http://h/a/"},
    {"ftp://us er:p w@h:21/a b", 0, "ftp://us%20er:p%20w@h:21/a%20b"},
    {"relative/../x y", 0, "relative/../x%20y"},
    {"http:/..//a", 0, "http:/.//a"},
    {"", 0, ""},
    // Spaces only.
    {"http://h/a b<c>/./d?q=1 2", SKL_ICU_ENCODE_SPACES_ONLY, "http://h/a%20b<c>/d?q=1%202"},
    {"?q=a b#c d", SKL_ICU_ENCODE_SPACES_ONLY, "?q=a%20b#c%20d"},
    // No meta resolution.
    {"http://h/a/./b/../c d", SKL_ICU_NO_META, "http://h/a/./b/../c%20d"},
    // Browser mode: nothing from the first ? or # on is touched.
    {"http://h/a b/./c?x y/../<z>#p q", SKL_ICU_BROWSER_MODE, "http://h/a%20b/c?x y/../<z>#p q"},
    {"http://h/a%41?b%20c", SKL_ICU_BROWSER_MODE | SKL_ICU_DECODE, "http://h/aA?b%20c"},
    // User name and password left as written.
    {"ftp://us er:p w@h/a b", SKL_ICU_USERNAME, "ftp://us er:p w@h/a%20b"},
    // Nothing encoded.
    {"http://h/x y/./c<d>", SKL_ICU_NO_ENCODE, "http://h/x y/c<d>"},
    // Decoded before reading: escaped separators and dots take effect, a literal % is encoded.
    {"http://h/a%20b%2F..%2Fc%41", SKL_ICU_DECODE, "http://h/cA"},
    {"http://h/100%25", SKL_ICU_DECODE, "http://h/100%25"},
    {"http://h/a%20b", SKL_ICU_DECODE | SKL_ICU_NO_ENCODE, "http://h/a b"},
    // Escape: every escape decoded, nothing encoded.
    {"http://h/a%20b/%7Euser/./x?q=%3C", SKL_ICU_ESCAPE, "http://h/a b/~user/x?q=<"},
    // A control that an escape decodes to is escaped again, whatever else is encoded.
    {"http://h/a%0ab?m=%09#%7f", SKL_ICU_DECODE, "http://h/a%0Ab?m=%09#%7F"},
    {"http://h/a%0Ab%20c?m=%0D", SKL_ICU_ESCAPE, "http://h/a%0Ab c?m=%0D"},
    {"http://u%0A@h/a%09", SKL_ICU_DECODE | SKL_ICU_USERNAME, "http://u%0A@h/a%09"},
};

} // namespace

TEST(InternetCanonicalizeUrl, FollowsEachFlag)
{
    for (const CanonicalCase& c : kCases) {
        SCOPED_TRACE(std::string(c.url) + " flags " + std::to_string(c.flags));
        EXPECT_EQ(canonical(c.url, c.flags), c.expected);
    }
}

TEST(InternetCanonicalizeUrl, AResultThatDoesNotFitFailsWith122AndTheCapacityNeeded)
{
    const std::string url = "http://h/abc"; // 12 characters
    EXPECT_EQ(canonical(url, 0, 13), url);

    std::string buffer(12, '\0');
    std::uint32_t length = 12;
    EXPECT_FALSE(inet::InternetCanonicalizeUrl(url.c_str(), buffer.data(), &length, 0));
    EXPECT_EQ(inet::GetLastError(), 122u);
    EXPECT_EQ(length, 13u);
    EXPECT_EQ(buffer, std::string(12, '\0'));

    length = 0;
    EXPECT_FALSE(inet::InternetCanonicalizeUrl(url.c_str(), nullptr, &length, 0));
    EXPECT_EQ(inet::GetLastError(), 122u);
    EXPECT_EQ(length, 13u);
}

TEST(InternetCanonicalizeUrl, RefusesBadArguments)
{
    char buffer[16];
    std::uint32_t length = sizeof buffer;
    EXPECT_FALSE(inet::InternetCanonicalizeUrl(nullptr, buffer, &length, 0));
    EXPECT_EQ(inet::GetLastError(), 87u);
    EXPECT_FALSE(inet::InternetCanonicalizeUrl("http://h/", buffer, nullptr, 0));
    EXPECT_EQ(inet::GetLastError(), 87u);
    EXPECT_FALSE(inet::InternetCanonicalizeUrl("http://h/", buffer, &length, 0x00001000));
    EXPECT_EQ(inet::GetLastError(), 87u);
}

// Random text over URL-ish characters: the canonical form of a canonical form is itself, and
// neither operation writes past the capacity it was given.
TEST(InternetCanonicalizeUrl, IsIdempotentAndStaysInsideItsBufferForRandomInput)
{
    const char* tokens[] = {"/", ".", "..", "a", "H", "%41", "%2F", "%", " ", "?",
                            "#", ":", "@", "[", "]", "<", "\xC3\xA9", "9", "%0A"};
    const char* prefixes[] = {"", "http://", "http:"};
    std::mt19937 random(20261222);
    for (int round = 0; round < 30000; ++round) {
        std::string url = prefixes[round % 3];
        const int size = static_cast<int>(random() % 12);
        for (int i = 0; i < size; ++i)
            url += tokens[random() % std::size(tokens)];
        SCOPED_TRACE(url);

        std::string buffer(40, '#');
        std::uint32_t length = 32;
        if (inet::InternetCanonicalizeUrl(url.c_str(), buffer.data(), &length, 0)) {
            ASSERT_LT(length, 32u);
            const std::string once = buffer.substr(0, length);
            ASSERT_EQ(canonical(once, 0), once);
        }
        ASSERT_EQ(buffer.substr(32), std::string(8, '#'));

        CrackBuffers crack(16);
        crack.crack(url);
        ASSERT_TRUE(crack.guardsIntact());
    }
}
