// The URL texts an HTTP object shows: masked passwords, written ports, rebuilt URLs.
#include "CrackUrl.h"
#include "http/UrlText.h"

#include <gtest/gtest.h>

using namespace Skiffline;

TEST(MaskUrlPassword, HidesEveryPasswordAndNothingElse)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://bob:secret@host/x", "http://bob:****@host/x"},
        {"HTTPS://bob:s:e:c@host:8080/", "HTTPS://bob:****@host:8080/"},
        {"http://bob@host/x", "http://bob@host/x"},
        {"http://bob:@host/x", "http://bob:@host/x"},
        {"http://host/path@with:colon", "http://host/path@with:colon"},
        {"http://host:81/a?to=http://eve:pw@other/b", "http://host:81/a?to=http://eve:****@other/b"},
        {"http://a:b@h1/?x=ftp://c:d@h2", "http://a:****@h1/?x=ftp://c:****@h2"},
        {"no scheme user:pw@host", "no scheme user:pw@host"},
        {"", ""},
        // Without a scheme, as Connect quotes a URL whose query holds one.
        {"bob:Pw9secret@host:18181/x?next=http://elsewhere",
         "bob:****@host:18181/x?next=http://elsewhere"},
        {"bob:pw@host", "bob:****@host"},
        {"host:8080/x?next=http://a:b@c", "host:8080/x?next=http://a:****@c"},
        // A "/" or "?" in the password that was not escaped.
        {"http://u:p/ss@host", "http://u:****@host"},
        {"http://u:p?s/s@host/x?to=ftp://c:d/e@h2/", "http://u:****@host/x?to=ftp://c:****@h2/"},
        {"u:p/ss@host:81/x", "u:****@host:81/x"},
        // A port before a path is no password, whatever the rest holds.
        {"http://host:81/x?mail=a@b", "http://host:81/x?mail=a@b"},
        {"host:81/x?mail=a@b", "host:81/x?mail=a@b"},
        {"http://host/search?q=a:b@c", "http://host/search?q=a:b@c"},
        {"http://bob@host:81/x", "http://bob@host:81/x"},
        {"http://bob@example.com:pw@host/", "http://bob@example.com:****@host/"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(maskUrlPassword(text), masked) << text;
}

// The crack tells whether the authority wrote a port, which then stands even when it is the
// scheme's default.
TEST(CrackedPort, IsWrittenOnlyByTheAuthority)
{
    const std::pair<std::string, bool> cases[] = {
        {"http://host:8080/x", true},
        {"http://host:80/x", true},
        {"http://host/x:80", false},
        {"http://user:pw@host/x", false},
        {"http://user:pw@host:21", true},
        {"http://[::1]/x", false},
        {"http://[::1]:8443/x", true},
        {"http://host:/x", false},
        {"http://host?q=a:1", false},
    };
    for (const auto& [url, written] : cases) {
        UrlRecord record;
        ASSERT_TRUE(fCrackUrl(record, url)) << url;
        EXPECT_EQ(record.portWritten, written) << url;
    }
}

TEST(ComposeUrl, ShowsOnlyPortsThatAreNotTheSchemesDefault)
{
    EXPECT_EQ(composeUrl(false, "host", 80, "/a?b"), "http://host/a?b");
    EXPECT_EQ(composeUrl(true, "host", 443, "/"), "https://host/");
    EXPECT_EQ(composeUrl(true, "host", 80, "/"), "https://host:80/");
    EXPECT_EQ(composeUrl(false, "::1", 8080, "/x"), "http://[::1]:8080/x");
}
