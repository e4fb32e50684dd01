// The transfer engine below the handle API: a Transfer on a Driver, with an easy handle set up
// here, against a scripted peer on loopback that fails the exchange at a named step.
#include "OpenTempFile.h"
#include "ScriptedPeer.h"

#include "inet/Driver.h"
#include "inet/ErrorCodes.h"
#include "inet/Status.h"
#include "inet/Transfer.h"
#include "inet/http/HttpTransfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Skiffline::inet;
using SkifflineTest::FailCount;
using SkifflineTest::OpenTempFile;
using SkifflineTest::PeerFault;
using SkifflineTest::ScriptedPeer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A stall ends after these; a test that should not stall has the patient ones, which bound
// it should it hang all the same.
const Transfer::Limits kTiny{200ms, 200ms, 200ms};
const Transfer::Limits kPatient{10s, 10s, 10s};

// A reply as the peer's steps: each step's bytes are its framing around the body bytes it
// carries (none for a line of the head).
struct Step {
    std::string before;
    std::string data;
    std::string after;
    std::string wire() const { return before + data + after; }
};

struct Reply {
    const char* name;
    std::vector<Step> steps;
    // A clean close from this step on ends a body short of its framing; one within the head
    // before it (after the status line) ends a reply whose body is framed by the close.
    std::size_t shortFrom;
    std::size_t firstBodyStep;

    std::vector<std::string> wire() const
    {
        std::vector<std::string> bytes;
        for (const auto& step : steps)
            bytes.push_back(step.wire());
        return bytes;
    }
    // The body bytes that went out before the fault at step, after cut bytes of it.
    std::string bodyBefore(std::size_t step, std::size_t cut) const
    {
        std::string body;
        for (std::size_t i = 0; i < steps.size() && i <= step; ++i) {
            const Step& s = steps[i];
            if (i < step)
                body += s.data;
            else if (cut > s.before.size())
                body += s.data.substr(0, cut - s.before.size());
        }
        return body;
    }
    std::string body() const { return bodyBefore(FailCount::kNever, 0); }
};

Step line(std::string text) { return {std::move(text), "", ""}; }
Step piece(std::string data) { return {"", std::move(data), ""}; }
Step chunk(const std::string& data)
{
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return {size, data, "\r\n"};
}

const Reply kSized{"Sized",
                   {line("HTTP/1.1 200 OK\r\n"), line("Content-Length: 26\r\n"),
                    line("Content-Type: text/plain\r\n"), line("\r\n"), piece("abcdefgh"),
                    piece("ijklmnopq"), piece("rstuvwxyz")},
                   2,
                   4};
const Reply kChunked{"Chunked",
                     {line("HTTP/1.1 200 OK\r\n"), line("Transfer-Encoding: chunked\r\n"),
                      line("\r\n"), chunk("abcdefgh"), chunk("ijklmnopqrstuvwxy"), chunk("z"),
                      line("0\r\n\r\n")},
                     3,
                     3};

// One exchange's easy handle and its transfer, with a header callback that counts towards the
// clock as a protocol's does.
class Exchange {
public:
    Exchange(Driver& driver, const std::string& url, Transfer::Limits limits)
        : m_easy(curl_easy_init(), &curl_easy_cleanup)
    {
        CURL* e = m_easy.get();
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        m_transfer = std::make_unique<Transfer>(driver, e, limits, nullptr);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        m_transfer->receiveBody(false, 1024);
    }

    CURL* easy() const noexcept { return m_easy.get(); }
    Transfer& transfer() noexcept { return *m_transfer; }
    // The blank line that ends the response's header block came.
    bool headerBlockEnded() const noexcept { return m_headerBlockEnded; }

    // The body through read(), piece bytes at a time, up to its end (bounded).
    std::string readAll(std::size_t piece)
    {
        std::string body;
        std::vector<char> buffer(piece);
        for (int i = 0; i < 100000; ++i) {
            const std::size_t n = m_transfer->read(buffer.data(), piece);
            if (n == 0)
                break;
            EXPECT_LE(n, piece);
            body.append(buffer.data(), n);
        }
        return body;
    }

private:
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto& exchange = *static_cast<Exchange*>(self);
        const std::string_view line(data, size * count);
        exchange.m_transfer->noteActivity(line.size());
        if (line == "\r\n")
            exchange.m_headerBlockEnded = true;
        return line.size();
    }

    std::unique_ptr<CURL, void (*)(CURL*)> m_easy; // outlives the transfer
    std::unique_ptr<Transfer> m_transfer;
    bool m_headerBlockEnded = false;
};

// --- one exchange failed at each step -----------------------------------------------------------

struct FaultRow {
    const Reply* reply;
    PeerFault fault;
    std::size_t step;  // FailCount::kNever: a good exchange
    std::size_t cut;   // bytes of the step that go out before the fault
    std::size_t piece; // the size of each read
};

const char* nameOf(PeerFault fault)
{
    static const char* const names[] = {"Good", "Close", "Reset", "Stall"};
    return names[static_cast<int>(fault)];
}

void PrintTo(const FaultRow& row, std::ostream* out)
{
    *out << row.reply->name << " reply, ";
    if (row.fault == PeerFault::None)
        *out << "no fault";
    else
        *out << nameOf(row.fault) << " at step " << row.step << " after " << row.cut << " bytes";
    *out << ", read " << row.piece << " at a time";
}

bool closedInHead(const FaultRow& row)
{
    return row.fault == PeerFault::Close && row.step > 0 && row.step < row.reply->shortFrom;
}

std::uint32_t expectedError(const FaultRow& row)
{
    switch (row.fault) {
    case PeerFault::None:
        return 0;
    case PeerFault::Stall:
        return kTimeout;
    case PeerFault::Close:
        // Closed before its head says how its body ends, the reply ends at the close as far
        // as libcurl is concerned; its head is incomplete, which the HTTP layer reports.
        return closedInHead(row) ? 0 : kConnectionReset;
    case PeerFault::Reset:
        break;
    }
    return kConnectionReset;
}

class TransferFaultTest : public ::testing::TestWithParam<FaultRow> {};

TEST_P(TransferFaultTest, EndsAtItsStepWithExactlyTheBytesBeforeIt)
{
    const FaultRow& row = GetParam();
    ScriptedPeer peer({row.reply->wire(), row.fault, row.step, row.cut});
    Driver driver;
    const bool stall = row.fault == PeerFault::Stall;
    Exchange exchange(driver, peer.url(), stall ? kTiny : kPatient);
    Transfer& transfer = exchange.transfer();
    ASSERT_TRUE(transfer.start());

    const auto began = Clock::now();
    const std::string body = exchange.readAll(row.piece);
    const auto took = Clock::now() - began;

    EXPECT_TRUE(transfer.done());
    EXPECT_EQ(transfer.error(), expectedError(row)) << "libcurl's result " << transfer.curlCode();
    EXPECT_EQ(body, row.reply->bodyBefore(row.step, row.cut));
    EXPECT_EQ(exchange.headerBlockEnded(), row.step >= row.reply->firstBodyStep);
    char more = 0;
    EXPECT_EQ(transfer.read(&more, 1), 0u) << "a byte after the end";
    if (stall)
        EXPECT_GE(took, kTiny.receive);
    EXPECT_LT(took, 5s);
}

// Each fault at each step of each reply, at the step's start and in its middle (a line or a
// chunk half sent), and the good exchange read in pieces of several sizes.
std::vector<FaultRow> faultRows(std::initializer_list<PeerFault> faults, bool headOnly)
{
    std::vector<FaultRow> rows;
    for (const Reply* reply : {&kSized, &kChunked}) {
        if (!headOnly)
            for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}})
                rows.push_back({reply, PeerFault::None, FailCount::kNever, 0, piece});
        const std::size_t end = headOnly ? reply->firstBodyStep : reply->steps.size();
        for (std::size_t step = 0; step < end; ++step)
            for (const auto fault : faults)
                for (const std::size_t cut : {std::size_t{0}, reply->steps[step].wire().size() / 2})
                    rows.push_back({reply, fault, step, cut, 5});
    }
    return rows;
}

std::string rowName(const ::testing::TestParamInfo<FaultRow>& info)
{
    const FaultRow& row = info.param;
    std::string name = std::string(row.reply->name) + "_" + nameOf(row.fault);
    if (row.fault == PeerFault::None)
        return name + "_read" + std::to_string(row.piece);
    return name + "_step" + std::to_string(row.step) + "_cut" + std::to_string(row.cut);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TransferFaultTest,
    ::testing::ValuesIn(faultRows({PeerFault::Close, PeerFault::Reset, PeerFault::Stall}, false)),
    rowName);

// The HTTP exchange above the engine finds a reply cut in its header block, wherever the cut
// is: the engine's own verdict (above) may be a good end.
class HeaderBlockCutTest : public ::testing::TestWithParam<FaultRow> {};

TEST_P(HeaderBlockCutTest, HttpExchangeFails)
{
    const FaultRow& row = GetParam();
    ScriptedPeer peer({row.reply->wire(), row.fault, row.step, row.cut});
    HttpTransfer::Setup setup;
    setup.url = peer.url();
    setup.http11 = true;
    setup.driver = std::make_shared<Driver>();
    setup.connectTimeout = setup.sendTimeout = setup.receiveTimeout = kPatient.receive;
    HttpTransfer exchange(setup);
    Status answered = exchange.begin();
    if (answered)
        answered = exchange.awaitResponse();
    EXPECT_EQ(answered.code(), closedInHead(row) ? kInvalidServerResponse : kConnectionReset);
}

INSTANTIATE_TEST_SUITE_P(Steps, HeaderBlockCutTest,
                         ::testing::ValuesIn(faultRows({PeerFault::Close, PeerFault::Reset}, true)),
                         rowName);

// --- two transfers on one driver ----------------------------------------------------------------

struct PairRow {
    const char* name;
    FaultRow first; // the second exchange is good
};

void PrintTo(const PairRow& row, std::ostream* out) { *out << row.name; }

class TwoTransfersTest : public ::testing::TestWithParam<PairRow> {};

// The second peer answers only once the first has served its exchange, so the first ends in
// a round of the driver that the second's reads run: its completion must reach it there.
TEST_P(TwoTransfersTest, EachCompletionReachesItsOwnTransfer)
{
    const FaultRow& row = GetParam().first;
    ScriptedPeer first({row.reply->wire(), row.fault, row.step, row.cut});
    ScriptedPeer second({kChunked.wire(), PeerFault::None, FailCount::kNever, 0, &first});
    Driver driver;
    Exchange a(driver, first.url(), kPatient);
    Exchange b(driver, second.url(), kPatient);
    ASSERT_TRUE(a.transfer().start());
    ASSERT_TRUE(b.transfer().start());

    EXPECT_EQ(b.readAll(2), kChunked.body());
    EXPECT_EQ(b.transfer().error(), 0u);
    ASSERT_TRUE(a.transfer().done()) << "the first exchange's end went elsewhere";
    EXPECT_EQ(a.transfer().error(), expectedError(row));
    EXPECT_EQ(a.readAll(3), row.reply->bodyBefore(row.step, row.cut));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TwoTransfersTest,
    ::testing::Values(PairRow{"BothGood", {&kSized, PeerFault::None, FailCount::kNever, 0, 0}},
                      PairRow{"FirstResetMidChunk", {&kChunked, PeerFault::Reset, 4, 8, 0}},
                      PairRow{"FirstShort", {&kSized, PeerFault::Close, 6, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads of the two in turn, a few bytes each: each body comes whole to its own reader.
TEST(TwoTransfers, ReadInTurnEachGetsItsOwnBody)
{
    ScriptedPeer first({kSized.wire()});
    ScriptedPeer second({kChunked.wire()});
    Driver driver;
    Exchange a(driver, first.url(), kPatient);
    Exchange b(driver, second.url(), kPatient);
    ASSERT_TRUE(a.transfer().start());
    ASSERT_TRUE(b.transfer().start());
    const std::string expected[2] = {kSized.body(), kChunked.body()};
    std::string bodies[2];
    Exchange* exchanges[2] = {&a, &b};
    for (int turn = 0; turn < 100 && !(bodies[0] == expected[0] && bodies[1] == expected[1]);
         ++turn) {
        char piece[3];
        Transfer& t = exchanges[turn % 2]->transfer();
        bodies[turn % 2].append(piece, t.read(piece, sizeof piece));
    }
    EXPECT_EQ(bodies[0], expected[0]);
    EXPECT_EQ(bodies[1], expected[1]);
    EXPECT_TRUE(a.transfer().done() && b.transfer().done());
    EXPECT_EQ(a.transfer().error(), 0u);
    EXPECT_EQ(b.transfer().error(), 0u);
}

// --- a pushed body ------------------------------------------------------------------------------

struct UploadRow {
    const char* name;
    std::string file;      // what the local file holds
    std::size_t fromFile;  // how many bytes of it are pushed (past its end: it shrank)
    std::uint32_t error;
};

void PrintTo(const UploadRow& row, std::ostream* out) { *out << row.name; }

class PushedBodyTest : public ::testing::TestWithParam<UploadRow> {};

// Bytes from memory, then from a file, then from memory again: they go out in that order.
TEST_P(PushedBodyTest, PushAndPushFromGoOutInOrder)
{
    const UploadRow& row = GetParam();
    ScriptedPeer peer({{"HTTP/1.1 200 OK\r\n", "Content-Length: 0\r\n", "\r\n"}});
    Driver driver;
    Exchange exchange(driver, peer.url("/put"), kPatient);
    OpenTempFile file(row.file);
    const std::string head = "head:", tail = ":tail";
    const std::uint64_t length = head.size() + row.fromFile + tail.size();
    curl_easy_setopt(exchange.easy(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(exchange.easy(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(length));
    Transfer& transfer = exchange.transfer();
    transfer.sendPushed(length);
    ASSERT_TRUE(transfer.start());

    const bool pushed = transfer.push(head.data(), head.size()) &&
                        transfer.pushFrom(file.fd(), row.fromFile) &&
                        transfer.push(tail.data(), tail.size());
    transfer.runToEnd();

    EXPECT_EQ(pushed, row.error == 0);
    EXPECT_TRUE(transfer.done());
    EXPECT_EQ(transfer.error(), row.error);
    if (row.error == 0) {
        ASSERT_TRUE(peer.requestRead());
        const std::string sent = head + row.file.substr(0, row.fromFile) + tail;
        EXPECT_TRUE(peer.requestBody() == sent)
            << peer.requestBody().size() << " bytes came of " << sent.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PushedBodyTest,
    // Past the send buffer, so that the queue fills and drains on the way.
    ::testing::Values(UploadRow{"Whole", std::string(300000, 'f'), 300000, 0},
                      UploadRow{"Part", "0123456789", 4, 0},
                      UploadRow{"Shrunk", std::string(300, 's'), 400, kEndOfFile}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
