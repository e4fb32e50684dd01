// Requests and headers: what goes on the wire, preconditions, header queries, redirects and
// credentials.
#include "HttpTestSupport.h"

#include "../support/ScopedEnv.h"

#include <Skiffline/Constants.h>

using namespace Skiffline;
using namespace SkifflineTest;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(HttpTest, GetGoesOutAsHttp10WithAcceptAndTheDefaultAgent)
{
    open(scriptUrl("/echo?x=1"));
    const std::string wire = http->HTML();
    EXPECT_EQ(wire.rfind("GET /echo?x=1 HTTP/1.0\r\n", 0), 0u) << wire;
    EXPECT_TRUE(contains(wire, "\r\nAccept: */*\r\n")) << wire;
    EXPECT_TRUE(contains(wire, "\r\nUser-Agent: WinInet-Skiffline\r\n")) << wire;
}

// The request line carries the path and query as the URL wrote them: an escape that the
// writer put there stays one, so that a server reads the same target (a decoded %23 would end
// the path, a decoded %26 add a parameter). Only what may not stand in a request line is
// escaped, and the fragment stays behind.
struct TargetCase {
    const char* name;
    const char* written; // after the authority
    const char* sent;    // the target of the request line
};

void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpTargetTest : public HttpTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(HttpTargetTest, RequestLineKeepsTheEscapesOfTheUrl)
{
    open(scriptUrl(GetParam().written));
    const std::string wire = http->HTML();
    EXPECT_EQ(wire.rfind(std::string("GET ") + GetParam().sent + " HTTP/1.0\r\n", 0), 0u) << wire;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, HttpTargetTest,
    ::testing::Values(
        TargetCase{"HashInPath", "/echo/a%23b", "/echo/a%23b"},
        TargetCase{"HashInQuery", "/echo?q=a%23b&r=1", "/echo?q=a%23b&r=1"},
        TargetCase{"AmpersandInQuery", "/echo?q=a%26b&r=1", "/echo?q=a%26b&r=1"},
        TargetCase{"QuestionMarkInPath", "/echo/a%3Fb", "/echo/a%3Fb"},
        TargetCase{"SlashInPath", "/echo/a%2Fb", "/echo/a%2Fb"},
        TargetCase{"Percent", "/echo/100%25.x", "/echo/100%25.x"},
        TargetCase{"UnreservedEscape", "/echo/%7Euser", "/echo/%7Euser"},
        TargetCase{"Spaces", "/echo/a b?q=c d", "/echo/a%20b?q=c%20d"},
        TargetCase{"Utf8", "/echo/caf\xC3\xA9", "/echo/caf%C3%A9"},
        TargetCase{"Fragment", "/echo?x=1#top", "/echo?x=1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpTest, ImpersonatedAgentIsSentByTheNextSession)
{
    http->ImpersonateBrowser("Mozilla/4.0 (compatible; Skiffline test)");
    open(scriptUrl("/echo"));
    EXPECT_TRUE(contains(http->HTML(), "\r\nUser-Agent: Mozilla/4.0 (compatible; Skiffline test)\r\n"));
}

TEST_F(HttpTest, FormPostIsSentOnceAndItsAnswerReadWithoutProgress)
{
    open(scriptUrl("/form"), SKL_HTTP_REQUEST_TYPE_POST);
    EXPECT_TRUE(http->AddHeaders(http->HTTPPostHeaders(), SKL_HTTP_ADDREQ_FLAG_ADD));
    EXPECT_TRUE(http->AddHeaders("", SKL_HTTP_ADDREQ_FLAG_ADD));
    EXPECT_TRUE(http->SendRequest(std::string("name=skiff&size=10")));
    // A second send of the POST would have no body and list no fields.
    EXPECT_EQ(http->HTML(), "name=skiff\nsize=10\n");
    EXPECT_TRUE(events.factors.empty());
}

// A line that begins with a space or tab would fold into the line before it, or pass for a
// header of its own: the whole text is refused, and nothing of it goes on the wire.
TEST_F(HttpTest, AddHeadersRefusesAFoldedLineWhole)
{
    for (const char* header : {"X-A: a\r\n Injected: 1", "X-A: a\r\n\tInjected: 1"}) {
        SCOPED_TRACE(header);
        open(scriptUrl("/echo"));
        const auto error = errorOf([&] { http->AddHeaders(header, SKL_HTTP_ADDREQ_FLAG_ADD); });
        EXPECT_EQ(error.Number(), SKL_ERROR_HTTP_INVALID_HEADER);
        EXPECT_EQ(error.Source(), "HTTP -- AddHeaders");
        const std::string wire = http->HTML();
        EXPECT_FALSE(contains(wire, "Injected")) << wire;
        EXPECT_FALSE(contains(wire, "X-A")) << wire;
    }
}

// POST and PUT open with flags of their own; GET and a verb type outside 1 to 3 (the default
// verb, GET) use the given ones. NO_AUTO_REDIRECT shows which: a 307 is followed or returned.
TEST_F(HttpTest, OnlyGetAndUnknownVerbTypesUseTheGivenFlags)
{
    struct Case {
        std::int32_t verbType;
        const char* method;
        const char* status;
    };
    for (const Case& c : {Case{SKL_HTTP_REQUEST_TYPE_GET, "GET", "307"},
                          Case{SKL_HTTP_REQUEST_TYPE_POST, "POST", "200"},
                          Case{SKL_HTTP_REQUEST_TYPE_PUT, "PUT", "200"}, Case{7, "GET", "307"}}) {
        SCOPED_TRACE(c.verbType);
        open(scriptUrl("/redirect?code=307&to=/echo"),
             static_cast<sklHttpRequestType>(c.verbType), SKL_INTERNET_FLAG_NO_AUTO_REDIRECT);
        EXPECT_TRUE(http->SendRequest());
        EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant(c.status));
        EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_REQUEST_METHOD), Variant(c.method));
    }
}

// A verb type outside 1 to 3 leaves the POST state as it was: after a POST, HTML neither
// sends the request again nor reports progress.
TEST_F(HttpTest, UnknownVerbTypeKeepsThePostStateOfTheRequestBefore)
{
    for (const auto previous : {SKL_HTTP_REQUEST_TYPE_POST, SKL_HTTP_REQUEST_TYPE_GET}) {
        SCOPED_TRACE(previous);
        events.factors.clear();
        open(scriptUrl("/echo"), previous);
        EXPECT_EQ(http->OpenRequest(static_cast<sklHttpRequestType>(7)), "");
        EXPECT_EQ(http->HTML().rfind("GET /echo HTTP/1.0\r\n", 0), 0u);
        EXPECT_EQ(events.factors.empty(), previous == SKL_HTTP_REQUEST_TYPE_POST);
    }
}

// Operations that need handles refuse to run without them, whatever the error switch says.
struct PreconditionCase {
    const char* name;
    bool connected;
    std::function<void(HTTP&)> call;
    const char* source;
    const char* description;
};

void PrintTo(const PreconditionCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpPreconditionTest : public HttpTest,
                             public ::testing::WithParamInterface<PreconditionCase> {};

TEST_P(HttpPreconditionTest, RaisesCannotStartTransfer)
{
    http->RaiseInternetAPIErrors(false);
    if (GetParam().connected)
        http->Connect(nginxUrl("/page.html"));
    const auto error = errorOf([&] { GetParam().call(*http); });
    EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_START_TRANSFER);
    EXPECT_EQ(error.Source(), GetParam().source);
    EXPECT_EQ(error.Description(), GetParam().description);
}

const char* const kUseOpenRequest = "Internet functions are not in an initialized state. "
                                    "Please use the Connect and then the OpenRequest methods first.";

INSTANTIATE_TEST_SUITE_P(
    Preconditions, HttpPreconditionTest,
    ::testing::Values(
        PreconditionCase{"OpenRequestBeforeConnect", false, [](HTTP& h) { h.OpenRequest(); },
                         "HTTP -- OpenRequest",
                         "Internet functions are not in an initialized state. Please use the "
                         "Connect method before calling MakeRequest."},
        PreconditionCase{"AddHeaders", true, [](HTTP& h) { h.AddHeaders("X-A: 1", 0); },
                         "HTTP -- AddHeaders", kUseOpenRequest},
        PreconditionCase{"SendRequest", true, [](HTTP& h) { h.SendRequest(); },
                         "HTTP -- SendRequest", kUseOpenRequest},
        PreconditionCase{"QueryInfoWithoutDefault", true,
                         [](HTTP& h) { h.QueryInfo(SKL_HTTP_QUERY_STATUS_CODE); },
                         "HTTP -- QueryInfo", "Internet functions are not in an initialized state."},
        PreconditionCase{"HTML", true, [](HTTP& h) { h.HTML(); }, "HTTP -- HTML",
                         "Internet functions are not in an initialized state.Please use the "
                         "Connect and then the OpenRequest methods first."}),
    [](const auto& info) { return std::string(info.param.name); });

// With the switch off a failed call raises nothing: the operation goes on with what the call
// left, and a later request operation finds the handle missing.
TEST_F(HttpTest, WithErrorsSwitchedOffFailedCallsGoOnWithWhatTheyLeft)
{
    const std::string shortText = "/reset?size=5000&after=3000&graceful=1&type=text/plain";
    open(scriptUrl(shortText));
    const auto error = errorOf([&] { http->HTML(); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_CONNECTION_RESET);
    EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");

    http->RaiseInternetAPIErrors(false);
    open(scriptUrl(shortText));
    EXPECT_EQ(http->HTML(), patternBytes(3000));

    open("http://127.0.0.1:1/refused");
    EXPECT_TRUE(http->SendRequest());
    EXPECT_TRUE(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE).IsMissing());

    events.statuses.clear();
    http->InternetStop();
    http->Connect("http://bad~host/page.html");
    EXPECT_EQ(events.statuses.size(), 3u); // stopped, starting, started
    EXPECT_EQ(errorOf([&] { http->OpenRequest(); }).Number(), SKL_ERROR_CANNOT_START_TRANSFER);
}

TEST_F(HttpTest, QueryInfoWithADefaultNeverRaises)
{
    http->Connect(nginxUrl("/page.html"));
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE, "none"), Variant("none"));

    open(scriptUrl("/nolength?size=10&type=text/plain"));
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_CONTENT_LENGTH, -1), Variant(-1));
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_LOCATION, "").ToText(), "");

    open("http://127.0.0.1:1/refused");
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE, 0), Variant(0));
}

TEST_F(HttpTest, QueryInfoOfAnAbsentHeaderRaisesOnlyWhenErrorsAreRaised)
{
    open(scriptUrl("/nolength?size=10"));
    const auto error = errorOf([&] { http->QueryInfo(SKL_HTTP_QUERY_CONTENT_LENGTH); });
    EXPECT_EQ(error.Number(), SKL_ERROR_HTTP_HEADER_NOT_FOUND);
    EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
    EXPECT_FALSE(error.Description().empty());

    http->RaiseInternetAPIErrors(false);
    EXPECT_TRUE(http->QueryInfo(SKL_HTTP_QUERY_CONTENT_LENGTH).IsMissing());
}

TEST_F(HttpTest, QueryInfoSendsFirstAndReadsStatusHeadersAndLongValues)
{
    open(scriptUrl("/headers?X-Skiff=line&Content-Length=0"));
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("200"));
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE | SKL_HTTP_QUERY_FLAG_NUMBER),
              Variant(std::int64_t{200}));
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_RAW_HEADERS), Variant("HTTP/1.0 200 OK"));
    EXPECT_TRUE(contains(http->QueryInfo(SKL_HTTP_QUERY_RAW_HEADERS_CRLF).ToText(),
                         "\r\nX-Skiff: line\r\n"));

    open(scriptUrl("/bigheader?size=6000"));
    const std::string raw = http->QueryInfo(SKL_HTTP_QUERY_RAW_HEADERS_CRLF).ToText();
    EXPECT_TRUE(contains(raw, "X-Big: " + std::string(6000, 'x') + "\r\n"));
}

// The number flag reads a length of any size: one past 32 bits (the scripted server claims
// it and sends nothing) is the number, not the default; only a value that is no number, or
// that no 64-bit number holds, falls back to it.
TEST_F(HttpTest, QueryInfoReadsContentLengthsPast32BitsAsNumbers)
{
    constexpr std::int32_t kLengthNumber =
        SKL_HTTP_QUERY_CONTENT_LENGTH | SKL_HTTP_QUERY_FLAG_NUMBER;
    const struct {
        const char* length;
        Variant expected;
    } cases[] = {
        {"5368709120", Variant(std::int64_t{5368709120})}, // 5 GiB
        {"4294967295", Variant(std::int64_t{4294967295})}, // the largest of 32 bits
        {"4294967296", Variant(std::int64_t{4294967296})},
        {"9223372036854775807", Variant(std::int64_t{9223372036854775807})},
        {"18446744073709551616", Variant(std::int64_t{-1})}, // past 64 bits: the default
        {"12x", Variant(std::int64_t{-1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        open(scriptUrl(std::string("/headers?Content-Length=") + c.length));
        EXPECT_EQ(http->QueryInfo(kLengthNumber, std::int64_t{-1}), c.expected);
    }
    open(scriptUrl("/headers?Content-Length=5368709120"));
    EXPECT_EQ(http->QueryInfo(kLengthNumber), Variant(std::int64_t{5368709120}));
}

// The library passes the modifier flags on with the level: the system-time flag reads a date
// level as the library's local date and time (the form of listing times, here the C locale's),
// the coalesce flag joins the values of a header that came more than once.
TEST_F(HttpTest, QueryInfoHandsTheModifiersOnWithTheLevel)
{
    constexpr std::int32_t kSystemTime = 0x40000000;
    constexpr std::int32_t kCoalesce = 0x10000000;
    const ScopedEnv locale("LC_ALL", "C");
    open(scriptUrl("/headers?Last-Modified=Sun,%2006%20Nov%201994%2008:49:37%20GMT&Expires=0&"
                   "Via=a&Via=b"));
    const struct {
        std::int32_t level;
        const char* text;   // nullptr: the query fails
        std::int32_t error; // ... with this number
    } cases[] = {
        {SKL_HTTP_QUERY_LAST_MODIFIED | kSystemTime, "11/06/94 08:49:37", 0},
        {SKL_HTTP_QUERY_EXPIRES | kSystemTime, nullptr, SKL_ERROR_HTTP_HEADER_NOT_FOUND}, // no date
        {SKL_HTTP_QUERY_DATE | kSystemTime, nullptr, SKL_ERROR_HTTP_HEADER_NOT_FOUND},    // absent
        {SKL_HTTP_QUERY_CONTENT_TYPE | kSystemTime, nullptr, SKL_ERROR_HTTP_INVALID_QUERY_REQUEST},
        {SKL_HTTP_QUERY_VIA, "a", 0},
        {SKL_HTTP_QUERY_VIA | kCoalesce, "a, b", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        if (c.text) {
            EXPECT_EQ(http->QueryInfo(c.level), Variant(c.text));
            continue;
        }
        EXPECT_EQ(errorOf([&] { http->QueryInfo(c.level); }).Number(), c.error);
        EXPECT_EQ(http->QueryInfo(c.level, "none"), Variant("none"));
    }
}

// 301, 302 and 303 reach SendRequest when the layer does not follow them.
class HttpRedirectTest : public HttpTest, public ::testing::WithParamInterface<int> {};

TEST_P(HttpRedirectTest, ReportsTheRequestedAndTheNamedUrl)
{
    const std::string target =
        "/redirect?code=" + std::to_string(GetParam()) + "&to=http://bob:secret@127.0.0.1:1/moved";
    http->Connect("http://alice:hidden@127.0.0.1:" + env("script_port") + target);
    http->OpenRequest(SKL_HTTP_REQUEST_TYPE_GET, SKL_INTERNET_FLAG_NO_AUTO_REDIRECT);
    EXPECT_TRUE(http->SendRequest());
    ASSERT_EQ(events.redirects.size(), 1u);
    // The password in the query is masked as well; the connection's own never shows.
    EXPECT_EQ(events.redirects[0].requested,
              "http://127.0.0.1:" + env("script_port") + "/redirect?code=" +
                  std::to_string(GetParam()) + "&to=http://bob:****@127.0.0.1:1/moved");
    EXPECT_EQ(events.redirects[0].redirected, "http://bob:****@127.0.0.1:1/moved");
}

TEST_P(HttpRedirectTest, WithoutLocationRaises12150OrReportsAnEmptyUrl)
{
    const std::string target = "/redirect?code=" + std::to_string(GetParam());
    open(scriptUrl(target), SKL_HTTP_REQUEST_TYPE_GET, SKL_INTERNET_FLAG_NO_AUTO_REDIRECT);
    const auto error = errorOf([&] { http->SendRequest(); });
    EXPECT_EQ(error.Number(), SKL_ERROR_HTTP_HEADER_NOT_FOUND);
    EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
    EXPECT_TRUE(events.redirects.empty());

    http->RaiseInternetAPIErrors(false);
    open(scriptUrl(target), SKL_HTTP_REQUEST_TYPE_GET, SKL_INTERNET_FLAG_NO_AUTO_REDIRECT);
    EXPECT_TRUE(http->SendRequest());
    ASSERT_EQ(events.redirects.size(), 1u);
    EXPECT_EQ(events.redirects[0].redirected, "");
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpRedirectTest, ::testing::Values(301, 302, 303));

TEST_F(HttpTest, TemporaryRedirectRaisesNoRedirectEvent)
{
    open(scriptUrl("/redirect?code=307&to=/moved"), SKL_HTTP_REQUEST_TYPE_GET,
         SKL_INTERNET_FLAG_NO_AUTO_REDIRECT);
    EXPECT_TRUE(http->SendRequest());
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("307"));
    EXPECT_TRUE(events.redirects.empty());
}

// Apache's "308 Permanent Redirect" is followed as a 307 is: HTML reads the page it leads to,
// and a form POST reaches its target (a CGI that echoes the method and the body) whole.
TEST_F(HttpTest, ApachesPermanentRedirectIsFollowedWithTheMethodAndTheBody)
{
    open(apacheUrl("/moved/page.html"));
    EXPECT_NE(http->HTML().find("Hello from the test server."), std::string::npos);
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("200"));

    open(apacheUrl("/moved/cgi/echo"), SKL_HTTP_REQUEST_TYPE_POST);
    EXPECT_TRUE(http->AddHeaders(http->HTTPPostHeaders(), SKL_HTTP_ADDREQ_FLAG_ADD));
    EXPECT_TRUE(http->SendRequest(std::string("name=skiff&size=10")));
    EXPECT_EQ(http->HTML(), "POST name=skiff&size=10");
}

// A redirect that the layer cannot follow (to another scheme, to a malformed Location, one
// past the hop limit) is the response itself: SendRequest sees its status and raises the
// event, and its Location can be read. Deliberately so: the send used to fail with 12156.
struct UnfollowedCase {
    const char* name;
    const char* target;
    const char* status;
    const char* location;
};

void PrintTo(const UnfollowedCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpUnfollowedRedirectTest : public HttpTest,
                                   public ::testing::WithParamInterface<UnfollowedCase> {};

TEST_P(HttpUnfollowedRedirectTest, IsTheResponseWithItsEvent)
{
    open(scriptUrl(GetParam().target));
    EXPECT_TRUE(http->SendRequest());
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant(GetParam().status));
    ASSERT_EQ(events.redirects.size(), 1u);
    EXPECT_EQ(events.redirects[0].redirected, GetParam().location);
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_LOCATION), Variant(GetParam().location));
}

INSTANTIATE_TEST_SUITE_P(
    Locations, HttpUnfollowedRedirectTest,
    ::testing::Values(
        UnfollowedCase{"Ftp", "/redirect?code=302&to=ftp://127.0.0.1/file", "302",
                       "ftp://127.0.0.1/file"},
        UnfollowedCase{"File", "/redirect?code=301&to=file:///etc/passwd", "301",
                       "file:///etc/passwd"},
        UnfollowedCase{"Gopher", "/redirect?code=303&to=gopher://127.0.0.1/", "303",
                       "gopher://127.0.0.1/"},
        UnfollowedCase{"PortOutOfRange", "/redirect?code=302&to=http://127.0.0.1:99999/", "302",
                       "http://127.0.0.1:99999/"},
        UnfollowedCase{"SpaceInHost", "/redirect?code=302&to=http://bad%20host/", "302",
                       "http://bad host/"},
        UnfollowedCase{"PastTheHopLimit", "/chain?n=21", "302", "/chain?n=0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A 401 asks the user; entered credentials leave a fresh request that the next send sends
// with them.
class HttpCredentialsTest : public HttpTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HttpCredentialsTest, EnteredCredentialsAreSentWithTheFreshRequest)
{
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "s3cret"});
    open(scriptUrl(std::string(GetParam()) + "?user=skipper&pass=s3cret"));
    EXPECT_TRUE(http->SendRequest());
    ASSERT_EQ(dialogs->credentialRequests.size(), 1u);
    EXPECT_EQ(dialogs->credentialRequests[0].realm, "skiffline");
    EXPECT_FALSE(dialogs->credentialRequests[0].proxy);
    // The fresh request has not been sent; the client's next send carries the credentials.
    EXPECT_TRUE(http->SendRequest());
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("200"));
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
}

// A send that met the challenge counts as made, for the fresh request it leaves too: a query
// after it reads that request unsent (12019) and asks nothing, as after a query's own send
// met the challenge, until the client sends it. Deliberately so: a query used to send the
// fresh request itself.
TEST_P(HttpCredentialsTest, AQueryAfterASendThatMetTheChallengeReadsTheFreshRequestUnsent)
{
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "s3cret"});
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "s3cret"});
    open(scriptUrl(std::string(GetParam()) + "?user=skipper&pass=s3cret"));
    EXPECT_TRUE(http->SendRequest());
    const auto error = errorOf([&] { http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE, "none"), Variant("none"));
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
    EXPECT_TRUE(http->SendRequest());
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("200"));
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
}

// A query sends an unsent request once and marks it sent. When that send met a challenge and
// credentials were entered, what it reads is the fresh request, which is not sent (12019);
// no later query sends it or asks again: the client sends it, carrying the credentials.
// Deliberately so: a query used to send the fresh request once more itself, and to leave the
// request unsent when that send was challenged too.
TEST_P(HttpCredentialsTest, AQueryThatMetTheChallengeSendsOnceAndLeavesTheFreshRequestToTheClient)
{
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "s3cret"});
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "s3cret"});
    open(scriptUrl(std::string(GetParam()) + "?user=skipper&pass=s3cret"));
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE, "none"), Variant("none"));
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
    const auto error = errorOf([&] { http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
    EXPECT_TRUE(http->SendRequest());
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("200"));
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
}

TEST_P(HttpCredentialsTest, ADownloadThatMetTheChallengeSavesTheAnswerToTheCredentials)
{
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "s3cret"});
    open(scriptUrl(std::string(GetParam()) + "?user=skipper&pass=s3cret"));
    const auto target = scratch / "authorized.txt";
    EXPECT_EQ(http->Download(target.string()), target.string());
    EXPECT_EQ(readFile(target), "authorized");
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
}

// HTML sends the entered credentials before it reads the answer's type and length: a
// protected text is read as text, its length known.
TEST_P(HttpCredentialsTest, HtmlThatMetTheChallengeReadsTheAnswerToTheCredentials)
{
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "s3cret"});
    open(scriptUrl(std::string(GetParam()) + "?user=skipper&pass=s3cret"));
    EXPECT_EQ(http->HTML(), "authorized");
    EXPECT_EQ(http->Size(), 10);
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
}

TEST_P(HttpCredentialsTest, WrongCredentialsAreAskedForAgainByTheNextSendOnly)
{
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "wrong"});
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "wrong again"});
    open(scriptUrl(std::string(GetParam()) + "?user=skipper&pass=s3cret"));
    // The client's send asks; a query reads the fresh request unsent and asks nothing. The
    // next send carries the wrong credentials, is refused and asks again.
    EXPECT_TRUE(http->SendRequest());
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE, "none"), Variant("none"));
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
    EXPECT_TRUE(http->SendRequest());
    EXPECT_EQ(dialogs->credentialRequests.size(), 2u);
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE, "none"), Variant("none"));
    EXPECT_EQ(dialogs->credentialRequests.size(), 2u);
}

TEST_P(HttpCredentialsTest, CancelledPromptLeavesTheRefusal)
{
    open(scriptUrl(std::string(GetParam()) + "?user=skipper&pass=s3cret"));
    EXPECT_TRUE(http->SendRequest());
    EXPECT_EQ(dialogs->credentialRequests.size(), 1u);
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("401"));
}

// A server that refuses every password, however often the user enters one: what HTML and
// Download read is its refusal, with the 401 readable after it; a query sends once and reads
// the fresh request that the credentials left (12019).
TEST_P(HttpCredentialsTest, CredentialsRefusedAtEveryPromptEndInTheRefusal)
{
    for (int i = 0; i < 20; ++i)
        dialogs->credentialAnswers.push_back(Credentials{"skipper", "wrong" + std::to_string(i)});
    const std::string url = scriptUrl(std::string(GetParam()) + "?user=skipper&pass=s3cret");
    open(url);
    EXPECT_EQ(http->HTML(), "unauthorized");
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("401"));

    const auto target = scratch / "refused.txt";
    open(url);
    EXPECT_EQ(http->Download(target.string()), target.string());
    EXPECT_EQ(readFile(target), "unauthorized");
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("401"));

    open(url);
    const auto before = dialogs->credentialRequests.size();
    const auto error = errorOf([&] { http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
    EXPECT_EQ(dialogs->credentialRequests.size(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Schemes, HttpCredentialsTest, ::testing::Values("/basic", "/digest"),
                         [](const auto& info) { return std::string(info.param + 1); });
