// HttpQueryInfo on a real response: levels, the number form, raw header blocks, repeated
// headers by index, the needed length of a small buffer, absent headers.
#include "HttpLayerFixture.h"

namespace SkifflineTest {
namespace {

using namespace Skiffline::inet;

class HttpQueryInfoTest : public HttpLayerTest {
protected:
    void SetUp() override
    {
        HttpLayerTest::SetUp();
        m_request = open(connect(scriptPort()),
                         "/headers?X-Multi=one&X-Multi=two&Content-Type=text/html&Age=42&"
                         "Location=/there&X-Number=abc");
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

    std::uint16_t small = 0;
    length = sizeof small;
    EXPECT_FALSE(HttpQueryInfo(m_request, 19 | kQueryFlagNumber, &small, &length, nullptr));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(length, 4u);

    const char name[] = "X-Number";
    char custom[16] = {};
    std::memcpy(custom, name, sizeof name);
    length = sizeof custom;
    EXPECT_FALSE(HttpQueryInfo(m_request, 65535 | kQueryFlagNumber, custom, &length, nullptr));
    EXPECT_EQ(GetLastError(), 12150u);
}

TEST_F(HttpQueryInfoTest, RepeatedHeadersByIndexAndCustomName)
{
    std::uint32_t index = 0;
    std::vector<std::string> values;
    for (;;) {
        char buffer[64] = "X-Multi";
        std::uint32_t length = sizeof buffer;
        if (!HttpQueryInfo(m_request, 65535, buffer, &length, &index))
            break;
        values.emplace_back(buffer, length);
    }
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
    const std::string raw(buffer.data(), length + 1);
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
    EXPECT_EQ(length, 5001u);
    std::vector<char> larger(length);
    std::strcpy(larger.data(), "X-Big");
    ASSERT_TRUE(HttpQueryInfo(big, 65535, larger.data(), &length, nullptr));
    EXPECT_EQ(std::string(larger.data()), std::string(5000, 'x'));

    EXPECT_EQ(send(open(connection, "/bigheader?size=70000")), 12152u);
    EXPECT_EQ(send(open(connection, "/bigheader?size=200000")), 12152u);
}

TEST_F(HttpQueryInfoTest, ReplyThatIsNotHttpIsInvalid)
{
    EXPECT_EQ(send(open(connect(scriptPort()), "/nothttp")), 12152u);
}

TEST_F(HttpQueryInfoTest, QueryBeforeSendIsRefused)
{
    HINTERNET unsent = open(connect(scriptPort()), "/headers");
    EXPECT_EQ(query(unsent, 19), std::nullopt);
    EXPECT_EQ(lastQueryError, 12019u);
}

} // namespace
} // namespace SkifflineTest
