// The object's time-outs: connect, send and receive, read and set by option number, given to
// the session, connection and request it holds and to those it opens later; each ends a
// stalled exchange with 12002 in about its time, over HTTP and HTTPS, and Cancel still ends
// a stall at once.
#include "HttpTestSupport.h"

#include "../faults/FaultProxy.h"
#include "../support/SilentServer.h"

#include <Skiffline/Constants.h>

#include <chrono>
#include <thread>

using namespace Skiffline;
using namespace SkifflineTest;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr sklInternetOptions kConnect = SKL_INTERNET_OPTION_CONNECT_TIMEOUT;
constexpr sklInternetOptions kSend = SKL_INTERNET_OPTION_SEND_TIMEOUT;
constexpr sklInternetOptions kReceive = SKL_INTERNET_OPTION_RECEIVE_TIMEOUT;
constexpr std::int32_t kShortMs = 600;
constexpr std::int32_t kLongMs = 60000;

// Runs work, which must raise, and gives its error and how long it took.
std::pair<Error, Clock::duration> timedError(const std::function<void()>& work)
{
    const auto start = Clock::now();
    Error error = raisedBy(work);
    return {error, Clock::now() - start};
}

} // namespace

TEST_F(HttpTest, TimeoutsAreReadAndSetByOptionNumberAndRefuseOthers)
{
    http->RaiseInternetAPIErrors(false); // refusals are raised whatever the switch says
    for (const auto option : {kConnect, kSend, kReceive})
        EXPECT_EQ(http->Timeout(option), 30000) << option;
    http->SetTimeout(kConnect, 1500);
    http->SetTimeout(kSend, 2500);
    http->SetTimeout(kReceive, 3500);
    http->Connect(scriptUrl("/"));
    EXPECT_EQ(http->Timeout(kConnect), 1500);
    EXPECT_EQ(http->Timeout(kSend), 2500);
    EXPECT_EQ(http->Timeout(kReceive), 3500);
    http->InternetStop();
    EXPECT_EQ(http->Timeout(kReceive), 3500); // the object's, not its session's

    const struct {
        std::int32_t option;
        std::int32_t milliseconds;
        std::int32_t number;
    } refused[] = {
        {SKL_INTERNET_OPTION_CONNECT_RETRIES, 1000, SKL_ERROR_INTERNET_INVALID_OPTION},
        {SKL_INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, 1000, SKL_ERROR_INTERNET_INVALID_OPTION},
        {-6, 1000, SKL_ERROR_INTERNET_INVALID_OPTION},
        {kReceive, 0, 87},
        {kSend, -1, 87},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::to_string(r.option) + " " + std::to_string(r.milliseconds));
        const auto option = static_cast<sklInternetOptions>(r.option);
        const auto error = errorOf([&] { http->SetTimeout(option, r.milliseconds); });
        EXPECT_EQ(error.Number(), r.number);
        EXPECT_EQ(error.Source(), "HTTP -- SetTimeout");
        EXPECT_FALSE(error.Description().empty());
        if (r.number == SKL_ERROR_INTERNET_INVALID_OPTION)
            EXPECT_EQ(errorOf([&] { http->Timeout(option); }).Number(), r.number);
    }
    EXPECT_EQ(http->Timeout(kReceive), 3500);
    EXPECT_EQ(http->Timeout(kSend), 2500);
}

// A download that stalls after 5,000 bytes ends with 12002 in about the receive time-out,
// whether it was set before the session opened or on the request already open, and over
// HTTPS (a proxy that holds back the rest of a large file) as over HTTP.
TEST_F(HttpTest, AShortReceiveTimeOutEndsAStalledDownloadInAboutThatTime)
{
    FaultProxy proxy(static_cast<std::uint16_t>(std::stoi(env("nginx_tls_port"))),
                     {"--fault", "stall", "--after", "1000000"});
    const struct {
        const char* name;
        std::string url;
        bool setOnTheOpenRequest;
        std::size_t kept; // the bytes before the stall, or 0 for some
    } cases[] = {
        {"set first", scriptUrl("/stall?after=5000"), false, 5000},
        {"set on the open request", scriptUrl("/stall?after=5000"), true, 5000},
        {"HTTPS", "https://localhost:" + std::to_string(proxy.port()) + "/big.bin", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http = std::make_unique<HTTP>();
        if (!c.setOnTheOpenRequest)
            http->SetTimeout(kReceive, kShortMs);
        open(c.url);
        if (c.setOnTheOpenRequest)
            http->SetTimeout(kReceive, kShortMs);
        const auto target = scratch / "stalled.bin";
        const auto [error, took] = timedError([&] { http->Download(target.string(), {}, true); });
        EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_TIMEOUT) << error.Description();
        EXPECT_GE(took, milliseconds(kShortMs));
        EXPECT_LT(took, milliseconds(kShortMs) + std::chrono::seconds(3));
        if (c.kept)
            EXPECT_EQ(readFile(target), patternBytes(c.kept));
        else
            EXPECT_GT(std::filesystem::file_size(target), 0u);
    }
}

// A PUT to a server that never reads ends with 12002 once its body has gone nowhere for the
// send time-out (the receive time-out is a minute); an HTTPS connect whose handshake is never
// answered ends at the connect time-out.
TEST_F(HttpTest, TheSendAndConnectTimeOutsEndTheirOwnStalls)
{
    const SilentServer silent;
    const auto local = scratch / "upload.bin";
    writeFile(local, {});
    std::filesystem::resize_file(local, 64u << 20); // more than the sockets' buffers hold
    http->SetTimeout(kReceive, kLongMs);
    http->SetTimeout(kSend, kShortMs);
    open("http://" + silent.address() + "/dav/upload.bin", SKL_HTTP_REQUEST_TYPE_PUT);
    const auto [sendError, sendTook] = timedError([&] { http->Upload(local.string()); });
    EXPECT_EQ(sendError.Number(), SKL_ERROR_INTERNET_TIMEOUT) << sendError.Description();
    EXPECT_EQ(sendError.Source(), "HTTP -- Upload");
    EXPECT_LT(sendTook, milliseconds(kShortMs) + std::chrono::seconds(4));

    http = std::make_unique<HTTP>();
    http->SetTimeout(kReceive, kLongMs);
    http->SetTimeout(kConnect, kShortMs);
    open("https://" + silent.address() + "/");
    const auto [connectError, connectTook] = timedError([&] { http->HTML(); });
    EXPECT_EQ(connectError.Number(), SKL_ERROR_INTERNET_TIMEOUT) << connectError.Description();
    EXPECT_GE(connectTook, milliseconds(kShortMs));
    EXPECT_LT(connectTook, milliseconds(kShortMs) + std::chrono::seconds(3));
}

// Long time-outs do not hold up a cancel: another thread's Cancel ends a stall at once.
TEST_F(HttpTest, CancelEndsAStallWhateverTheTimeOuts)
{
    http->SetTimeout(kReceive, kLongMs);
    open(scriptUrl("/stall?after=5000"));
    std::thread canceller([&] {
        std::this_thread::sleep_for(milliseconds(300));
        http->Cancel();
    });
    const auto [error, took] = timedError([&] { http->Body(); });
    canceller.join();
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_LT(took, std::chrono::seconds(2));
}
