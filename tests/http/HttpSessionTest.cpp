// Session and connection: start and stop, schemes, ports, URLs that cannot be cracked.
#include "HttpTestSupport.h"

#include "../support/PeakMemory.h"

#include <Skiffline/Constants.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>

using namespace Skiffline;
using namespace SkifflineTest;

namespace {

const std::string kStarting = "Attempting to initialize internet functions";
const std::string kStarted = "Successfully initialized internet functions";
const std::string kStopped = "Successfully unloaded internet functions";

bool somethingListensOn(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

TEST_F(HttpTest, NewObjectRaisesErrorsAndStopsWithoutHandles)
{
    EXPECT_TRUE(http->RaiseInternetAPIErrors());
    EXPECT_EQ(http->Size(), 0);
    EXPECT_EQ(http->HTTPPostHeaders(), "Content-Type: application/x-www-form-urlencoded");
    EXPECT_TRUE(std::regex_match(http->WinInetVersion(), std::regex(R"([1-9][0-9]*\.[0-9]+)")));

    http->InternetStop();
    http->Disconnect();
    EXPECT_EQ(events.statuses, (std::vector<std::string>{kStopped, kStopped}));
}

TEST_F(HttpTest, ConnectStartsTheSessionAndTheObjectStopsWhenDestroyed)
{
    http->Connect(nginxUrl("/page.html"));
    EXPECT_EQ(events.statuses, (std::vector<std::string>{kStarting, kStarted}));

    http.reset();
    EXPECT_EQ(events.statuses, (std::vector<std::string>{kStarting, kStarted, kStopped}));
}

TEST_F(HttpTest, SecondInternetStartKeepsTheFirstSessionsConnectionUsable)
{
    http->InternetStart();
    http->Connect(nginxUrl("/page.html"));
    http->InternetStart();
    http->OpenRequest();
    EXPECT_EQ(http->HTML(), readFile(docroot() / "page.html"));
    http->InternetStop();
}

// Every way of naming the scheme reaches the server on the port written in the URL.
struct SchemeCase {
    const char* name;
    std::function<std::string()> url;
    bool useHttps;
};

void PrintTo(const SchemeCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpSchemeTest : public HttpTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(HttpSchemeTest, ReachesTheServerOfTheUrlsPort)
{
    http->Connect(GetParam().url(), std::nullopt, std::nullopt, GetParam().useHttps);
    http->OpenRequest();
    EXPECT_EQ(http->HTML(), readFile(docroot() / "page.html"));
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, HttpSchemeTest,
    ::testing::Values(
        SchemeCase{"NoSchemeIsHttp", [] { return "127.0.0.1:" + env("nginx_port") + "/page.html"; }, false},
        SchemeCase{"UpperCaseHttp", [] { return "HTTP://127.0.0.1:" + env("nginx_port") + "/page.html"; }, false},
        SchemeCase{"Https", [] { return tlsUrl("/page.html"); }, false},
        SchemeCase{"MixedCaseHttps", [] { return "hTtPs://localhost:" + env("nginx_tls_port") + "/page.html"; }, false},
        SchemeCase{"NoSchemeWithUseHttps", [] { return "localhost:" + env("nginx_tls_port") + "/page.html"; }, true},
        SchemeCase{"HttpUrlWithUseHttps", [] { return "http://localhost:" + env("nginx_tls_port") + "/page.html"; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpTest, UrlWithoutPortUsesPort80)
{
    if (somethingListensOn(80))
        GTEST_SKIP() << "a service listens on port 80 here";
    open("http://127.0.0.1/page.html");
    const auto error = errorOf([&] { http->SendRequest(); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(error.Source(), "HTTP -- SendRequest");
}

TEST_F(HttpTest, UncrackableUrlRaisesUnknownErrorWithItsPasswordMasked)
{
    for (const bool raise : {true, false}) {
        SCOPED_TRACE(raise);
        HTTP fresh;
        fresh.RaiseInternetAPIErrors(raise);
        const auto error = errorOf([&] { fresh.Connect("http://bob:secret@127.0.0.1:99999/x"); });
        EXPECT_EQ(error.Number(), SKL_ERROR_UNKNOWN);
        // The session was opened by Connect itself, so the source is that of InternetStart.
        EXPECT_EQ(error.Source(), "HTTP -- InternetStart");
        EXPECT_EQ(error.Description(),
                  "Unknown error occurred while trying to connect to the specified location "
                  "'http://bob:****@127.0.0.1:99999/x'.\r\nPlease verify that the URL is valid.");
    }

    // A URL without a scheme, when its query holds one, is quoted as given; a password with an
    // unescaped "/" in it is masked whole.
    const std::pair<std::string, std::string> quoted[] = {
        {"bob:Pw9secret@127.0.0.1:18181/x?next=http://elsewhere",
         "'bob:****@127.0.0.1:18181/x?next=http://elsewhere'"},
        {"http://u:p/ss@127.0.0.1:99999/x", "'http://u:****@127.0.0.1:99999/x'"},
    };
    for (const auto& [url, shown] : quoted) {
        SCOPED_TRACE(url);
        const std::string& written = url; // a lambda takes no structured binding in clang 14
        const auto error = errorOf([&] { http->Connect(written); });
        EXPECT_EQ(error.Number(), SKL_ERROR_UNKNOWN);
        EXPECT_NE(error.Description().find(shown), std::string::npos) << error.Description();
    }

    http->InternetStart();
    const auto error = errorOf([&] { http->Connect("127.0.0.1/search?next=http://elsewhere/"); });
    EXPECT_EQ(error.Number(), SKL_ERROR_UNKNOWN);
    EXPECT_EQ(error.Source(), "HTTP -- Connect");
    EXPECT_NE(error.Description().find("'127.0.0.1/search?next=http://elsewhere/'"),
              std::string::npos);
}

TEST_F(HttpTest, UrlWithoutHostRaisesInvalidUrlRatherThanANumberlessError)
{
    http->InternetStart();
    const auto error = errorOf([&] { http->Connect("http:///page.html"); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_INVALID_URL);
    EXPECT_EQ(error.Source(), "HTTP -- Connect");
    EXPECT_FALSE(error.Description().empty());
}

// The requests of one object to one server go over one connection, kept alive between them,
// over HTTP and HTTPS, also when each request has a Connect of its own (the session keeps its
// connections across Connects): nginx says which connection each came on and how many it has
// carried (HTML sends its request more than once, the same number of times each time).
TEST_F(HttpTest, RequestsOfOneObjectGoOverOneConnection)
{
    for (const bool connectEach : {false, true}) {
        for (const auto& url : {nginxUrl("/connection"), tlsUrl("/connection")}) {
            SCOPED_TRACE(url + (connectEach ? ", a Connect each" : ", one Connect"));
            http->InternetStart();
            http->Connect(url);
            std::string first;
            int perHtml = 0;
            for (int i = 1; i <= 5; ++i) {
                if (connectEach && i > 1)
                    http->Connect(url);
                http->OpenRequest();
                const std::string answer = http->HTML();
                std::istringstream words(answer);
                std::string connection;
                int requests = 0;
                words >> connection >> requests;
                if (first.empty()) {
                    first = connection;
                    perHtml = requests;
                }
                EXPECT_EQ(connection, first) << answer;
                EXPECT_EQ(requests, perHtml * i) << answer;
            }
            http->InternetStop();
        }
    }
}

// What a request holds is released when the next one opens: thousands of requests on one
// object leave its memory where the first few hundred put it.
TEST_F(HttpTest, ManyRequestsOnOneObjectHoldNoMoreMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back";
#endif
#endif
    http->Connect(nginxUrl("/text10000.txt"));
    const auto fetch = [&](int count) {
        for (int i = 0; i < count; ++i) {
            http->OpenRequest();
            ASSERT_EQ(http->HTML().size(), 10000u);
        }
    };
    fetch(300);
    const long settled = residentKiB();
    fetch(3000);
    const long after = residentKiB();
    ASSERT_GT(settled, 0);
    EXPECT_LT(after - settled, 2048) << settled << " KiB, then " << after << " KiB";
}
