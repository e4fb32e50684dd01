#include <Skiffline/Error.h>
#include <Skiffline/URLParts.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Skiffline;

namespace {

// Every property of parts, Port as a number, in interface order.
std::vector<std::string> shown(const URLParts& parts)
{
    // Port() throws above 32767, so an object holding such a port cannot be passed here.
    return {parts.SchemeName(), std::to_string(parts.SchemeType()), parts.HostName(),
            std::to_string(parts.Port()), parts.UserName(), parts.UrlPath(), parts.ExtraInfo()};
}

// Entries follow the order in shown(); the two "0" strings are the scheme type and the port.
const std::vector<std::string> kBlank = {"", "0", "", "0", "", "", ""};

} // namespace

TEST(URLParts, StartsBlank)
{
    EXPECT_EQ(shown(URLParts()), kBlank);
}

TEST(URLParts, CanonicalizesThenCracksWithEscapesDecoded)
{
    URLParts parts;
    ASSERT_TRUE(parts.Canonicalize2("HTTP://jo:pw@Example.COM:8080/a b/../c%41?x=1 2#f", 0));
    EXPECT_EQ(parts.SchemeName(), "http");
    EXPECT_EQ(parts.SchemeType(), SKL_INTERNET_SCHEME_HTTP);
    EXPECT_EQ(parts.HostName(), "example.com");
    EXPECT_EQ(parts.Port(), 8080);
    EXPECT_EQ(parts.UserName(), "jo");
    // "/a b/.." folds away to leave "/c%41", and %41 then decodes to "A".
    EXPECT_EQ(parts.UrlPath(), "/cA");
    EXPECT_EQ(parts.ExtraInfo(), "?x=1 2#f");

    // Reusing the object shows that a new URL replaces the old parts: port 8080 gives way to the
    // FTP default, and "jo" to an empty name.
    ASSERT_TRUE(parts.Canonicalize("ftp://h/pub", SKL_ICU_NO_META));
    EXPECT_EQ(parts.Port(), 21);
    EXPECT_EQ(parts.UserName(), "");
}

TEST(URLParts, CracksTheFileTransferSchemesWithoutANumberAtTheirDefaultPorts)
{
    const struct {
        const char* url;
        std::vector<std::string> parts;
    } cases[] = {
        {"sftp://jo@Host/home/a b", {"sftp", "-1", "host", "22", "jo", "/home/a b", ""}},
        {"SFTP://[::1]:2222/", {"sftp", "-1", "::1", "2222", "", "/", ""}},
        {"ftps://h/pub/../x?y", {"ftps", "-1", "h", "990", "", "/x", "?y"}},
        {"ftpes://u:p@10.0.0.1/", {"ftpes", "-1", "10.0.0.1", "21", "u", "/", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        URLParts parts;
        ASSERT_TRUE(parts.Canonicalize2(c.url, 0));
        EXPECT_EQ(shown(parts), c.parts);
        EXPECT_EQ(parts.SchemeType(), SKL_INTERNET_SCHEME_UNKNOWN);
    }
    // They need an authority, as ftp does.
    URLParts parts;
    EXPECT_FALSE(parts.Canonicalize2("sftp:host/x", 0));
    EXPECT_EQ(shown(parts), kBlank);
}

TEST(URLParts, CanonicalizeAndCanonicalize2AgreeOnEveryFlag)
{
    const char* urls[] = {"http://u:p@h/a b/./%41?q r#s", "ftp://h:70000/", "news:x y", "h/x"};
    const std::int32_t flags[] = {0,
                                  SKL_ICU_ESCAPE,
                                  SKL_ICU_USERNAME,
                                  SKL_ICU_NO_ENCODE,
                                  SKL_ICU_DECODE,
                                  SKL_ICU_NO_META,
                                  SKL_ICU_ENCODE_SPACES_ONLY,
                                  SKL_ICU_BROWSER_MODE};
    for (const char* url : urls) {
        for (const std::int32_t flag : flags) {
            SCOPED_TRACE(std::string(url) + " flags " + std::to_string(flag));
            URLParts one;
            URLParts two;
            // The two results are compared with each other, not with true, so a URL that both
            // methods reject still counts as agreement.
            EXPECT_EQ(one.Canonicalize(url, flag), two.Canonicalize2(url, flag));
            EXPECT_EQ(shown(one), shown(two));
        }
    }
}

TEST(URLParts, EscapedControlsComeBackDecodedInThePathAndExtraInformationWithEveryFlag)
{
    const std::int32_t flags[] = {0,
                                  SKL_ICU_ESCAPE,
                                  SKL_ICU_USERNAME,
                                  SKL_ICU_NO_ENCODE,
                                  SKL_ICU_DECODE,
                                  SKL_ICU_DECODE | SKL_ICU_NO_ENCODE,
                                  SKL_ICU_NO_META,
                                  SKL_ICU_ENCODE_SPACES_ONLY,
                                  SKL_ICU_BROWSER_MODE};
    for (const std::int32_t flag : flags) {
        SCOPED_TRACE(flag);
        URLParts parts;
        ASSERT_TRUE(parts.Canonicalize("http://h/a%0Ab?msg=a%0Ab%09c", flag));
        EXPECT_EQ(parts.UrlPath(), "/a\nb");
        EXPECT_EQ(parts.ExtraInfo(), "?msg=a\nb\tc");
    }
}

TEST(URLParts, AFailureAfterASuccessLeavesEveryPartBlank)
{
    URLParts parts;
    // Filling the parts first means the blank check below proves that failure clears them.
    ASSERT_TRUE(parts.Canonicalize2("https://u@host:444/p?q", 0));
    EXPECT_FALSE(parts.Canonicalize2("nosuchscheme://host/p", 0));
    EXPECT_EQ(shown(parts), kBlank);

    ASSERT_TRUE(parts.Canonicalize("https://u@host:444/p?q", 0));
    // The explicit length keeps the embedded NUL, where a plain literal would end: 13 characters
    // up to the last slash, plus the NUL.
    EXPECT_FALSE(parts.Canonicalize(std::string("https://host/\0p", 14), 0));
    EXPECT_EQ(shown(parts), kBlank);
}

TEST(URLParts, ACanonicalFormOf1024CharactersOrMoreFails)
{
    URLParts parts;
    const std::string base = "http://h/";
    // The base has 9 characters, so 1014 letters make exactly 1023, the longest form accepted. The
    // path is then 1015 long, its slash included.
    EXPECT_TRUE(parts.Canonicalize(base + std::string(1023 - base.size(), 'a'), 0));
    EXPECT_EQ(parts.UrlPath().size(), 1023 - std::string("http://h").size());
    EXPECT_FALSE(parts.Canonicalize(base + std::string(1024 - base.size(), 'a'), 0));
    EXPECT_EQ(shown(parts), kBlank);
    // Short as written, too long once its spaces are encoded.
    EXPECT_FALSE(parts.Canonicalize(base + std::string(400, ' '), 0));
}

TEST(URLParts, PortAbove32767RaisesOverflowAndLeavesTheObjectAsItWas)
{
    URLParts parts;
    ASSERT_TRUE(parts.Canonicalize("http://h:32767/", 0));
    EXPECT_EQ(parts.Port(), 32767);

    // Canonicalizing still succeeds at 32768; the error comes only when Port() is read.
    ASSERT_TRUE(parts.Canonicalize("http://h:32768/", 0));
    try {
        (void)parts.Port();
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), 6);
        EXPECT_EQ(e.Source(), "URLParts");
        EXPECT_FALSE(e.Description().empty());
    }
    EXPECT_EQ(parts.HostName(), "h");
    // A second read throws again, so the first failure did not reset the stored port.
    EXPECT_THROW((void)parts.Port(), Error);
}
