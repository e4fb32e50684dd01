// HttpQueryInfo on a real response: levels, the number form, raw header blocks, repeated
// headers by index, the needed length of a small buffer, absent headers.
#include "HttpLayerFixture.h"

namespace SkifflineTest {
namespace {

using namespace Skiffline::inet;

// Each test gets its own fixture, which sends one request whose query string spells out the
// reply's headers, and then reads that reply back through HttpQueryInfo. The call's parameters
// work in both directions: the buffer carries a header name in for level 65535 and the value out,
// the length goes in as capacity and comes back as the size written or needed, and the index moves
// on to the next occurrence. Code that calls it again therefore has to set these up anew. The last
// tests send further requests of their own for large, malformed and unsent cases.
class HttpQueryInfoTest : public HttpLayerTest {
protected:
    void SetUp() override
    {
        // The base opens the session that connect() needs, so it has to run first.
        HttpLayerTest::SetUp();
        // The values serve particular tests: X-Multi comes twice for the index and coalesce tests,
        // X-Number is not a number, and three headers give the same instant in different date
        // forms. Changing one changes the results expected below.
        m_request = open(connect(scriptPort()),
                         "/headers?X-Multi=one&X-Multi=two&Content-Type=text/html&Age=42&"
                         "Location=/there&X-Number=abc&"
                         "Last-Modified=Sun, 06 Nov 1994 08:49:37 GMT&"
                         "Date=Sunday, 06-Nov-94 08:49:37 GMT&X-When=Sun Nov  6 08:49:37 1994&"
                         "Expires=0");
        // A fatal failure here makes GoogleTest skip the test body, so no test queries a request
        // that was not sent.
        ASSERT_EQ(send(m_request), 0u);
    }
    HINTERNET m_request = nullptr;
};

TEST_F(HttpQueryInfoTest, LevelsGiveStatusLinePartsAndHeaders)
{
    EXPECT_EQ(query(m_request, 18), "HTTP/1.0");
    EXPECT_EQ(query(m_request, 19), "200");
    EXPECT_EQ(query(m_request, 20), "OK");
    EXPECT_EQ(query(m_request, 1), "text/html");
    EXPECT_EQ(query(m_request, 5), "0");
    EXPECT_EQ(query(m_request, 33), "/there");
    EXPECT_EQ(query(m_request, 48), "42");
    // This level describes the request, not the reply; open() passed no verb, which means GET.
    EXPECT_EQ(query(m_request, 45), "GET");
    EXPECT_EQ(query(m_request, 40), std::nullopt);
    EXPECT_EQ(lastQueryError, 12150u);
}

TEST_F(HttpQueryInfoTest, NumberFlagGivesA32BitNumber)
{
    std::uint32_t value = 0;
    std::uint32_t length = sizeof value;
    ASSERT_TRUE(HttpQueryInfo(m_request, 48 | kQueryFlagNumber, &value, &length, nullptr));
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(length, 4u);

    // Two bytes cannot hold the 32-bit result, so the call fails with 122 and sets length to the 4
    // bytes needed.
    std::uint16_t small = 0;
    length = sizeof small;
    EXPECT_FALSE(HttpQueryInfo(m_request, 19 | kQueryFlagNumber, &small, &length, nullptr));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(length, 4u);

    const char name[] = "X-Number";
    // The buffer has to hold the header's name before the call. The header is present, but "abc"
    // is no number, and that gives the same 12150 as an absent header.
    char custom[16] = {};
    std::memcpy(custom, name, sizeof name);
    length = sizeof custom;
    EXPECT_FALSE(HttpQueryInfo(m_request, 65535 | kQueryFlagNumber, custom, &length, nullptr));
    EXPECT_EQ(GetLastError(), 12150u);
}

// The system-time flag reads a date level, or a header that the custom level names, as a
// file time; the three forms of an HTTP date are read. A header that holds no date, or is
// absent, is 12150; a level that holds none, or the number flag beside it, 12154.
TEST_F(HttpQueryInfoTest, SystemTimeFlagReadsADate)
{
    constexpr std::uint32_t kSystemTime = 0x40000000;
    // Unix seconds of the date, plus the seconds from 1601 to 1970, in units of 100 nanoseconds:
    // 12428585377 * 10000000 = 124285853770000000.
    constexpr std::uint64_t kTicks = (784111777ull + 11644473600ull) * 10000000ull;
    const struct {
        std::uint32_t level;
        const char* name; // of the custom level
        std::uint32_t error;
    } cases[] = {
        {11, nullptr, 0},                     // Last-Modified, RFC 1123
        {9, nullptr, 0},                      // Date, RFC 850
        {65535, "X-When", 0},                 // the C library's asctime form
        {10, nullptr, 12150},                 // Expires: 0
        {36, nullptr, 12150},                 // Retry-After, absent
        {1, nullptr, 12154},                  // Content-Type
        {11 | kQueryFlagNumber, nullptr, 12154},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        char buffer[64] = {};
        if (c.name)
            std::strcpy(buffer, c.name);
        // The call overwrites the length, so each case starts again from the full capacity.
        std::uint32_t length = sizeof buffer;
        const bool ok = HttpQueryInfo(m_request, c.level | kSystemTime, buffer, &length, nullptr);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        ASSERT_TRUE(ok) << GetLastError();
        ASSERT_EQ(length, sizeof(FileTime));
        FileTime time;
        std::memcpy(&time, buffer, sizeof time);
        EXPECT_EQ((std::uint64_t{time.high} << 32) | time.low, kTicks);
    }
    char small[4];
    std::uint32_t length = sizeof small;
    EXPECT_FALSE(HttpQueryInfo(m_request, 11 | kSystemTime, small, &length, nullptr));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(length, sizeof(FileTime));
}

// The coalesce flag gives the values of a header that came more than once as one, joined by
// commas, at index 0 only.
TEST_F(HttpQueryInfoTest, CoalesceFlagJoinsTheValuesOfAHeader)
{
    std::uint32_t index = 0;
    char buffer[64] = "X-Multi";
    std::uint32_t length = sizeof buffer;
    ASSERT_TRUE(HttpQueryInfo(m_request, 65535 | 0x10000000, buffer, &length, &index));
    EXPECT_EQ(std::string(buffer, length), "one, two");
    EXPECT_EQ(index, 1u);
    // The first call replaced the name in the buffer with "one, two", so the name is written
    // again; index stays at 1, which is past the single joined value.
    std::strcpy(buffer, "X-Multi");
    length = sizeof buffer;
    EXPECT_FALSE(HttpQueryInfo(m_request, 65535 | 0x10000000, buffer, &length, &index));
    EXPECT_EQ(GetLastError(), 12150u);
    EXPECT_EQ(query(m_request, 48 | 0x10000000), "42");
}

TEST_F(HttpQueryInfoTest, RepeatedHeadersByIndexAndCustomName)
{
    // The index starts at 0 and rises by one with each value found: "one" leaves 1, "two" leaves
    // 2, and the third call fails and leaves it at 2.
    std::uint32_t index = 0;
    std::vector<std::string> values;
    for (;;) {
        char buffer[64] = "X-Multi";
        std::uint32_t length = sizeof buffer;
        if (!HttpQueryInfo(m_request, 65535, buffer, &length, &index))
            break;
        values.emplace_back(buffer, length);
    }
    // 12150 shows that the loop ended because the values ran out, not because the buffer was too
    // small, which would be 122.
    EXPECT_EQ(GetLastError(), 12150u);
    EXPECT_EQ(values, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(index, 2u);
}

TEST_F(HttpQueryInfoTest, RawHeadersComeAsTheyCame)
{
    const auto crlf = query(m_request, 22);
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->rfind("HTTP/1.0 200 OK\r\nX-Multi: one\r\nX-Multi: two\r\n", 0), 0u) << *crlf;
    EXPECT_EQ(crlf->substr(crlf->size() - 4), "\r\n\r\n");

    std::vector<char> buffer(4096);
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    ASSERT_TRUE(HttpQueryInfo(m_request, 21, buffer.data(), &length, nullptr));
    // The returned length leaves out the closing NUL, so one more byte is taken to check that the
    // block ends in two.
    const std::string raw(buffer.data(), length + 1);
    // The count is explicit because a plain C string would stop at the first NUL: 16 bytes of
    // status line and 13 of header, each with its NUL, make 29.
    EXPECT_EQ(raw.rfind(std::string("HTTP/1.0 200 OK\0X-Multi: one\0", 29), 0), 0u);
    EXPECT_EQ(raw.substr(raw.size() - 2), std::string("\0\0", 2));
    EXPECT_EQ(raw.find('\r'), std::string::npos);
}

TEST_F(HttpQueryInfoTest, SmallBufferGetsTheNeededLength)
{
    for (std::uint32_t level : {1u, 21u, 22u}) {
        SCOPED_TRACE(level);
        char tiny[4];
        std::uint32_t length = sizeof tiny;
        ASSERT_FALSE(HttpQueryInfo(m_request, level, tiny, &length, nullptr));
        EXPECT_EQ(GetLastError(), 122u);
        // A buffer of just the reported size has to be enough. For level 1, "text/html" needs 10
        // bytes and the second call then reports 9.
        std::vector<char> exact(length);
        std::uint32_t given = length;
        ASSERT_TRUE(HttpQueryInfo(m_request, level, exact.data(), &given, nullptr));
        EXPECT_EQ(given + 1, length); // the needed length counts the closing NUL
        EXPECT_EQ(exact.back(), '\0');
    }
}

TEST_F(HttpQueryInfoTest, LongHeaderValueAndOversizedHeader)
{
    HINTERNET connection = connect(scriptPort());
    HINTERNET big = open(connection, "/bigheader?size=5000");
    ASSERT_EQ(send(big), 0u);
    char buffer[4096];
    std::uint32_t length = 4095;
    ASSERT_FALSE(HttpQueryInfo(big, 65535, std::strcpy(buffer, "X-Big"), &length, nullptr));
    // 5000 characters of value and the closing NUL.
    EXPECT_EQ(length, 5001u);
    std::vector<char> larger(length);
    // The new buffer needs the name as well, since the custom level reads it from whichever buffer
    // is passed.
    std::strcpy(larger.data(), "X-Big");
    ASSERT_TRUE(HttpQueryInfo(big, 65535, larger.data(), &length, nullptr));
    EXPECT_EQ(std::string(larger.data()), std::string(5000, 'x'));

    // Headers this large make the send itself fail, so there is no reply to query, whereas the
    // 5000-character value above was accepted.
    EXPECT_EQ(send(open(connection, "/bigheader?size=70000")), 12152u);
    EXPECT_EQ(send(open(connection, "/bigheader?size=200000")), 12152u);
}

TEST_F(HttpQueryInfoTest, ReplyThatIsNotHttpIsInvalid)
{
    EXPECT_EQ(send(open(connect(scriptPort()), "/nothttp")), 12152u);
}

TEST_F(HttpQueryInfoTest, QueryBeforeSendIsRefused)
{
    // The request is opened but not sent, so even the status code has no answer yet; the error is
    // 12019, distinct from the 12150 of an absent header.
    HINTERNET unsent = open(connect(scriptPort()), "/headers");
    EXPECT_EQ(query(unsent, 19), std::nullopt);
    EXPECT_EQ(lastQueryError, 12019u);
}

} // namespace
} // namespace SkifflineTest
