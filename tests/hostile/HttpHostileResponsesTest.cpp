// Hostile HTTP responses from the scripted server, through the Internet layer: a body whose
// length is ambiguous or whose chunks break off is an error, never a complete body; header
// floods end within the layer's bounds; credentials never follow a redirect to another origin.
#include "../support/PeakMemory.h"

#include "../inet_http/HttpLayerFixture.h"

namespace SkifflineTest {
namespace {

using namespace Skiffline::inet;

struct HostileResponse {
    const char* path;
    std::uint32_t sendError; // the send's last error; 0: it succeeds
    std::uint32_t readError; // the body's last read error; 0: the body ends cleanly
    std::size_t bodySize;    // the bytes of byte(i % 251) the body holds (at most, on an error)
};

void PrintTo(const HostileResponse& c, std::ostream* out) { *out << c.path; }

class HttpHostileResponse : public HttpLayerTest,
                            public testing::WithParamInterface<HostileResponse> {};

TEST_P(HttpHostileResponse, EndsInAClearErrorOrAWholeBody)
{
    const auto& c = GetParam();
    const long before = peakResidentKiB();
    HINTERNET request = open(connect(scriptPort()), c.path);
    ASSERT_EQ(send(request), c.sendError);
    if (c.sendError == 0) {
        const auto body = readAll(request);
        EXPECT_EQ(body.error, c.readError);
        if (c.readError)
            EXPECT_LE(body.bytes.size(), c.bodySize);
        else
            EXPECT_EQ(body.bytes.size(), c.bodySize);
        EXPECT_TRUE(body.bytes == pattern(body.bytes.size()));
    }
    const long growth = peakResidentKiB() - before;
    EXPECT_LT(growth, 32 * 1024) << "peak resident set grew by " << growth << " KiB";
}

const HostileResponse kHostileResponses[] = {
    // Content-Lengths that differ leave the body's end to the server's whim: invalid. The
    // same length twice frames the body as one would.
    {"/lengths?values=5,10", 12152, 0, 0},
    {"/lengths?values=10,5", 12152, 0, 0},
    {"/lengths?values=5,10&list=1", 12152, 0, 0},
    {"/lengths?values=10,10", 0, 0, 10},
    {"/lengths?values=10,10&list=1", 0, 0, 10},
    // A chunked body ends with its last chunk; cut off or garbled before it, it is short.
    {"/chunked?chunks=3", 0, 0, 3000},
    {"/chunked?chunks=3&end=cut", 0, 12031, 3000},
    {"/chunked?chunks=3&end=badsize", 0, 12031, 3000},
    // 20,000 header lines do not fit in the 256 KiB the layer keeps of a response's headers:
    // they are refused rather than held.
    {"/manyheaders?n=20000", 12152, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Responses, HttpHostileResponse, testing::ValuesIn(kHostileResponses));

using HttpHostileHeaders = HttpLayerTest;

// Within the bounds (the layer's 256 KiB of headers, libcurl's 5,000 lines) every line is kept.
TEST_F(HttpHostileHeaders, FourThousandHeaderLinesAreAllThere)
{
    HINTERNET request = open(connect(scriptPort()), "/manyheaders?n=4000");
    ASSERT_EQ(send(request), 0u);
    for (const char* name : {"X-Header-0", "X-Header-3999"}) {
        char buffer[64];
        std::uint32_t length = sizeof buffer;
        std::strcpy(buffer, name);
        ASSERT_TRUE(HttpQueryInfo(request, 65535, buffer, &length, nullptr)) << name;
        EXPECT_EQ(std::string(buffer, length), std::string(name).substr(9)) << name;
    }
}

enum class Origin { OtherHost, OtherPort };

void PrintTo(Origin origin, std::ostream* out)
{
    *out << (origin == Origin::OtherHost ? "another host" : "another port");
}

class HttpHostileRedirect : public HttpLayerTest, public testing::WithParamInterface<Origin> {};

// The connection's credentials answer its own server only: a redirect (one that changes the
// method or one that keeps it) to another host (localhost for 127.0.0.1) or another port of
// the same host leads to a challenge that stays unanswered, and nothing of the credentials
// goes on the wire there.
TEST_P(HttpHostileRedirect, CredentialsNeverAnswerAnotherOrigin)
{
    HINTERNET connection = connect(scriptPort(), "127.0.0.1", "user", "secret");
    const std::string origin = GetParam() == Origin::OtherHost
                                   ? "http://localhost:" + std::to_string(scriptPort())
                                   : "http://127.0.0.1:" + std::to_string(port("script_other_port"));
    const std::string target = origin + "/basic?user=user%26pass=secret";
    for (const int code : {302, 308}) {
        SCOPED_TRACE(code);
        HINTERNET request =
            open(connection, "/redirect?code=" + std::to_string(code) + "&to=" + target);
        ASSERT_EQ(send(request), 0u);
        EXPECT_EQ(status(request), 401u);
        const std::string wire = query(request, kQueryFlagRequestHeaders | 22).value_or("");
        EXPECT_NE(wire.find("GET /basic"), std::string::npos) << wire;
        EXPECT_EQ(wire.find("Authorization"), std::string::npos) << wire;
    }
}

INSTANTIATE_TEST_SUITE_P(Origins, HttpHostileRedirect,
                         testing::Values(Origin::OtherHost, Origin::OtherPort),
                         [](const auto& info) {
                             return info.param == Origin::OtherHost ? "OtherHost" : "OtherPort";
                         });

} // namespace
} // namespace SkifflineTest
