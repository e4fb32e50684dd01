// Response bodies pulled through the layer and request bodies pushed into it: exact bytes,
// bodies with and without a length, a short body, a stalled server, streamed uploads.
#include "HttpLayerFixture.h"

#include <CancelToken.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace SkifflineTest {
namespace {

using namespace Skiffline::inet;

class HttpBodyTest : public HttpLayerTest {
protected:
    // Streams body through HttpSendRequestEx / InternetWriteFile / HttpEndRequest in
    // 4,096-byte pieces; 0 or the first failing call's error.
    static std::uint32_t upload(HINTERNET request, const std::string& body)
    {
        InternetBuffers buffers;
        buffers.bufferTotal = body.size();
        if (!HttpSendRequestEx(request, &buffers))
            return GetLastError();
        for (std::size_t at = 0; at < body.size(); at += 4096) {
            const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(4096, body.size() - at));
            std::uint32_t written = 0;
            if (!InternetWriteFile(request, body.data() + at, piece, &written))
                return GetLastError();
            EXPECT_EQ(written, piece);
        }
        return HttpEndRequest(request) ? 0 : GetLastError();
    }
};

TEST_F(HttpBodyTest, BodiesArriveWhole)
{
    HINTERNET connection = connect(scriptPort());
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(3'000'001)}) {
        for (const char* kind : {"/bytes", "/nolength"}) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(size));
            HINTERNET request = open(connection, std::string(kind) + "?size=" + std::to_string(size));
            ASSERT_EQ(send(request), 0u);
            const auto body = readAll(request);
            EXPECT_EQ(body.error, 0u);
            EXPECT_TRUE(body.bytes == pattern(size)) << body.bytes.size();
            // The end stays the end.
            char byte;
            std::uint32_t got = 7;
            EXPECT_TRUE(InternetReadFile(request, &byte, 1, &got));
            EXPECT_EQ(got, 0u);
        }
    }
}

TEST_F(HttpBodyTest, StaticFilesFromNginx)
{
    HINTERNET connection = connect(nginxPort());
    HINTERNET text = open(connection, "/text10000.txt");
    ASSERT_EQ(send(text), 0u);
    EXPECT_EQ(query(text, 1), "text/plain");
    EXPECT_EQ(readAll(text).bytes.size(), 10000u);

    HINTERNET missing = open(connection, "/no-such-file");
    ASSERT_EQ(send(missing), 0u);
    EXPECT_EQ(status(missing), 404u);
}

TEST_F(HttpBodyTest, ShortBodyIsAReadErrorNotAnEnd)
{
    HINTERNET request = open(connect(scriptPort()), "/reset?size=100000&after=5000");
    ASSERT_EQ(send(request), 0u);
    const auto body = readAll(request);
    EXPECT_TRUE(body.error == 12031u || body.error == 12030u) << body.error;
    EXPECT_LE(body.bytes.size(), 5000u);
    EXPECT_TRUE(body.bytes == pattern(body.bytes.size()));

    // An orderly close before the announced length: every byte sent arrives, then the error.
    HINTERNET closed = open(connect(scriptPort()), "/reset?size=100000&after=5000&graceful=1");
    ASSERT_EQ(send(closed), 0u);
    const auto shortBody = readAll(closed);
    EXPECT_EQ(shortBody.error, 12031u);
    EXPECT_TRUE(shortBody.bytes == pattern(5000));
}

TEST_F(HttpBodyTest, StalledServerTimesOut)
{
    HINTERNET request = open(connect(scriptPort()), "/stall?after=1000");
    const std::uint32_t limit = 1500;
    ASSERT_TRUE(InternetSetOption(request, 6, &limit, sizeof limit));
    std::uint32_t stored = 0;
    std::uint32_t length = sizeof stored;
    ASSERT_TRUE(InternetQueryOption(request, 6, &stored, &length));
    EXPECT_EQ(stored, limit);
    ASSERT_EQ(send(request), 0u);
    const auto body = readAll(request);
    EXPECT_EQ(body.error, 12002u);
    EXPECT_EQ(body.bytes.size(), 1000u);
}

// A read fills the count it was given unless the body ends first, however the body arrives:
// 10,000 bytes come as 4,096, 4,096 and 1,808, also in pieces of 700 bytes 20 ms apart.
TEST_F(HttpBodyTest, ReadsFillTheirCountWhateverThePacing)
{
    HINTERNET connection = connect(scriptPort());
    for (const char* path : {"/bytes?size=10000", "/nolength?size=10000",
                             "/trickle?size=10000&piece=700&every=20"}) {
        SCOPED_TRACE(path);
        HINTERNET request = open(connection, path);
        ASSERT_EQ(send(request), 0u);
        std::vector<std::uint32_t> pieces;
        std::string bytes;
        char buffer[4096];
        for (int reads = 0; reads < 10; ++reads) {
            std::uint32_t got = 0;
            ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &got)) << GetLastError();
            pieces.push_back(got);
            bytes.append(buffer, got);
            if (got == 0)
                break;
        }
        EXPECT_EQ(pieces, (std::vector<std::uint32_t>{4096, 4096, 1808, 0}));
        EXPECT_TRUE(bytes == pattern(10000));
    }
}

// Peers that never stall outright: a trickle under the low-speed floor and interim answers
// without end are bounded like a stall, while a slow but steady body arrives whole. The
// receive time-out is 1.5 s, so the floor asks for 384 bytes in each 1.5 s of waiting.
TEST_F(HttpBodyTest, SlowPeersAreBoundedAndSteadyOnesComplete)
{
    const struct {
        const char* path;
        std::uint32_t sendError;  // of the send: the headers never came
        std::uint32_t readError;  // of the reads
        std::size_t size;         // the body's size, when it arrives whole
    } cases[] = {
        {"/trickle?size=100&every=400", 0, 12002, 0},
        {"/interim?every=300&count=100", 12002, 0, 0},
        {"/trickle?size=6000&piece=500&every=250", 0, 0, 6000},
        {"/interim?every=300&count=3", 0, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HINTERNET request = open(connect(scriptPort()), c.path);
        const std::uint32_t limit = 1500;
        ASSERT_TRUE(InternetSetOption(request, 6, &limit, sizeof limit));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(send(request), c.sendError);
        if (c.sendError) {
            // Within the time-out of the request's end, not restarted by each interim answer.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            continue;
        }
        const auto body = readAll(request);
        EXPECT_EQ(body.error, c.readError);
        if (!c.readError)
            EXPECT_EQ(body.bytes.size(), c.size);
        else
            EXPECT_LT(body.bytes.size(), 100u);
    }
}

// The session's cancel token is the one thing another thread may touch: set during a paced
// body, it ends the read within a moment with 12017, and the session goes on.
TEST_F(HttpBodyTest, ACancelFromAnotherThreadEndsAPacedBody)
{
    const auto token = InternetCancelToken(m_session);
    ASSERT_NE(token, nullptr);
    HINTERNET request = open(connect(scriptPort()), "/trickle?size=200000&piece=1000&every=50");
    ASSERT_EQ(send(request), 0u);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        token->cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const auto body = readAll(request);
    const auto took = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_EQ(body.error, 12017u);
    EXPECT_GT(body.bytes.size(), 0u);
    EXPECT_LT(body.bytes.size(), 200000u);
    EXPECT_LT(took, std::chrono::seconds(5)); // the whole body would take ten
    token->reset();
    HINTERNET again = open(connect(scriptPort()), "/bytes?size=5000");
    ASSERT_EQ(send(again), 0u);
    EXPECT_EQ(readAll(again).bytes, pattern(5000));
}

TEST_F(HttpBodyTest, StreamedUploadSendsItsLengthAndExactBytes)
{
    HINTERNET connection = connect(scriptPort());
    for (std::size_t size : {std::size_t(0), std::size_t(10000), std::size_t(1'000'003)}) {
        SCOPED_TRACE(size);
        HINTERNET request = open(connection, "/echo", "PUT");
        const std::string body = pattern(size, 7);
        ASSERT_EQ(upload(request, body), 0u);
        EXPECT_EQ(status(request), 200u);
        const std::string wire = readAll(request).bytes;
        EXPECT_EQ(wire.rfind("PUT /echo HTTP/1.0\r\n", 0), 0u);
        EXPECT_NE(wire.find("\r\nContent-Length: " + std::to_string(size) + "\r\n"), std::string::npos);
        const auto end = wire.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(wire.substr(end + 4) == body);
    }
}

TEST_F(HttpBodyTest, UploadedFileLandsOnTheServer)
{
    HINTERNET connection = connect(nginxPort());
    const std::string body = pattern(700'000, 3);
    ASSERT_EQ(upload(open(connection, "/dav/upload/put.bin", "PUT"), body), 0u);
    std::ifstream file(envValue("SKIFFLINE_HTTP_ENV", "docroot") + "/dav/upload/put.bin",
                       std::ios::binary);
    std::stringstream stored;
    stored << file.rdbuf();
    EXPECT_TRUE(stored.str() == body) << stored.str().size();
}

TEST_F(HttpBodyTest, WritingMoreOrLessThanAnnouncedFails)
{
    HINTERNET connection = connect(scriptPort());
    HINTERNET more = open(connection, "/echo", "PUT");
    InternetBuffers buffers;
    buffers.bufferTotal = 4;
    ASSERT_TRUE(HttpSendRequestEx(more, &buffers));
    std::uint32_t written = 0;
    EXPECT_FALSE(InternetWriteFile(more, "12345", 5, &written));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(written, 0u);

    HINTERNET less = open(connection, "/echo", "PUT");
    ASSERT_TRUE(HttpSendRequestEx(less, &buffers));
    ASSERT_TRUE(InternetWriteFile(less, "12", 2, &written));
    EXPECT_FALSE(HttpEndRequest(less));
    EXPECT_EQ(GetLastError(), 12019u);

    // Writing into a request that is not streaming is refused too.
    HINTERNET plain = open(connection, "/echo");
    EXPECT_FALSE(InternetWriteFile(plain, "x", 1, &written));
    EXPECT_EQ(GetLastError(), 12019u);
}

TEST_F(HttpBodyTest, ChallengedUploadMustBeMadeAgain)
{
    const std::string body = pattern(300'000);
    HINTERNET anonymous = open(connect(scriptPort()), "/retry", "POST");
    EXPECT_EQ(upload(anonymous, body), 12032u);
    EXPECT_FALSE(HttpEndRequest(anonymous)); // the demand stands when asked again
    EXPECT_EQ(GetLastError(), 12032u);
    EXPECT_EQ(status(anonymous), 401u); // the challenge stays readable

    // With credentials: the first upload learns the challenge, the next one answers it
    // without sending the body twice.
    const std::pair<const char*, const char*> servers[] = {{"/retry?user=u&pass=p", "accepted"},
                                                           {"/digest?user=u&pass=p", "authorized"}};
    for (const auto& [path, answer] : servers) {
        SCOPED_TRACE(path);
        HINTERNET connection = connect(scriptPort(), "127.0.0.1", "u", "p");
        EXPECT_EQ(upload(open(connection, path, "POST"), body), 12032u);
        HINTERNET again = open(connection, path, "POST");
        ASSERT_EQ(upload(again, body), 0u);
        EXPECT_EQ(readAll(again).bytes, answer);
    }
}

} // namespace
} // namespace SkifflineTest
