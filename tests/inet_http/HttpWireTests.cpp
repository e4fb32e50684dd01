// What goes on the wire: the request line, the engine's and the caller's headers, the body,
// and that no caller text can split a request.
#include "HttpLayerFixture.h"

namespace SkifflineTest {
namespace {

using namespace Skiffline::inet;

// Exercises the request side of the layer: most tests build a request, send it to the scripted
// server's /echo and compare the raw text that comes back with what was asked for. echo() carries
// a request through send, status and the last read, so headers must be added before it is called.
// The remaining tests look at the error code of a refused call, or query the headers from the sent
// request. The base fixture owns the session that these requests hang from, except in the test
// that opens its own.
class HttpWireTest : public HttpLayerTest {
protected:
    // The raw request as the scripted server's /echo saw it.
    std::string echo(HINTERNET request, const std::string& body = {})
    {
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and would not
        // compile in a function that returns a string.
        EXPECT_EQ(send(request, body), 0u);
        EXPECT_EQ(status(request), 200u);
        const auto received = readAll(request);
        EXPECT_EQ(received.error, 0u);
        return received.bytes;
    }
};

TEST_F(HttpWireTest, GetCarriesVersionAcceptAndAgent)
{
    HINTERNET connection = connect(scriptPort());
    const std::string wire = echo(open(connection, "/echo?a=1&b=two"));
    // rfind with position 0 matches at the very start or not at all, so this is a starts-with
    // check on the request line.
    EXPECT_EQ(wire.rfind("GET /echo?a=1&b=two HTTP/1.0\r\n", 0), 0u) << wire;
    // The leading line break pins the header to the start of a line, so the same text inside
    // another header's value does not count.
    EXPECT_NE(wire.find("\r\nAccept: */*\r\n"), std::string::npos) << wire;
    EXPECT_NE(wire.find(std::string("\r\nUser-Agent: ") + kAgent + "\r\n"), std::string::npos);
    EXPECT_EQ(wire.find("Content-Length"), std::string::npos) << wire;
    EXPECT_EQ(wire.substr(wire.size() - 4), "\r\n\r\n");
}

TEST_F(HttpWireTest, PostWithoutAcceptListSendsExactBodyAndLength)
{
    HINTERNET connection = connect(scriptPort());
    // The last argument makes open() pass a null accept list, which is why no Accept line is
    // expected below.
    HINTERNET request = open(connection, "/echo", "POST", 0x80000000, false);
    const std::string form = "name=Skiff+line&x=%26";
    const std::string header = "Content-Type: application/x-www-form-urlencoded\r\n";
    ASSERT_TRUE(HttpAddRequestHeaders(request, header.c_str(), header.size(), 0x20000000));
    const std::string wire = echo(request, form);
    EXPECT_EQ(wire.rfind("POST /echo HTTP/1.0\r\n", 0), 0u) << wire;
    EXPECT_EQ(wire.find("Accept:"), std::string::npos) << wire;
    EXPECT_NE(wire.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(wire.find("\r\nContent-Length: " + std::to_string(form.size()) + "\r\n"),
              std::string::npos);
    // The form is 21 bytes, so the last 25 characters must be the blank line and the form, with
    // nothing sent after it.
    EXPECT_EQ(wire.substr(wire.size() - form.size() - 4), "\r\n\r\n" + form);
}

TEST_F(HttpWireTest, AddedHeadersFollowTheirModifiers)
{
    HINTERNET connection = connect(scriptPort());
    HINTERNET request = open(connection, "/echo");
    // The length 0xFFFFFFFF marks null-terminated text. The result is 0 or the error read straight
    // after the failing call.
    const auto add = [&](const char* text, std::uint32_t modifiers) {
        return HttpAddRequestHeaders(request, text, 0xFFFFFFFF, modifiers) ? 0u : GetLastError();
    };
    // One call adds two headers. X-One then grows from "1" to "1, 2" and "1, 2; 3", and the
    // refused add-if-new leaves it so.
    EXPECT_EQ(add("X-One: 1\r\nX-Gone: bye\r\n", 0x20000000), 0u);
    EXPECT_EQ(add("X-One: 2", 0x40000000), 0u);   // coalesce with a comma
    EXPECT_EQ(add("X-One: 3", 0x01000000), 0u);   // coalesce with a semicolon
    EXPECT_EQ(add("X-One: new", 0x10000000), 12155u);
    EXPECT_EQ(add("X-Gone:", 0x80000000), 0u);    // replace with nothing removes
    // Replacing alone needs an existing header; joined with the add flag on the next line, it also
    // creates an absent one.
    EXPECT_EQ(add("X-Absent: v", 0x80000000), 12150u);
    EXPECT_EQ(add("X-Added: v", 0x80000000 | 0x20000000), 0u);
    EXPECT_EQ(add("X-Swap: old", 0x20000000), 0u);
    // The name matches whatever its case, and the wire keeps the first spelling, X-Swap, with the
    // new value.
    EXPECT_EQ(add("x-swap: new", 0x80000000), 0u);  // replace what is there
    const std::string wire = echo(request);
    EXPECT_NE(wire.find("\r\nX-One: 1, 2; 3\r\n"), std::string::npos) << wire;
    EXPECT_EQ(wire.find("X-Gone"), std::string::npos) << wire;
    EXPECT_NE(wire.find("\r\nX-Added: v\r\n"), std::string::npos) << wire;
    EXPECT_NE(wire.find("\r\nX-Swap: new\r\n"), std::string::npos) << wire;
    EXPECT_EQ(wire.find("old"), std::string::npos) << wire;
}

// The Accept line that the open request carries is a header like any other for the
// modifiers: it can be replaced, merged with or removed, and ADD_IF_NEW finds it there.
TEST_F(HttpWireTest, TheAcceptLineOfTheOpenedRequestMeetsTheModifiers)
{
    const struct {
        const char* text;
        std::uint32_t modifiers;
        std::uint32_t error;
        const char* accept; // the one Accept line on the wire; nullptr: none goes out
    } cases[] = {
        {"Accept: text/html", 0x80000000, 0, "Accept: text/html"},      // replace
        {"accept: text/html", 0x10000000, 12155, "Accept: */*"},        // add if new
        {"Accept: text/html", 0x40000000, 0, "Accept: */*, text/html"}, // coalesce with a comma
        {"Accept: text/html", 0x01000000, 0, "Accept: */*; text/html"}, // ... with a semicolon
        {"Accept:", 0x80000000, 0, nullptr},                            // replace with nothing
    };
    HINTERNET connection = connect(scriptPort());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.modifiers));
        HINTERNET request = open(connection, "/echo");
        const bool added = HttpAddRequestHeaders(request, c.text, 0xFFFFFFFF, c.modifiers);
        EXPECT_EQ(added ? 0u : GetLastError(), c.error);
        const std::string wire = echo(request);
        std::size_t lines = 0;
        // Looks at the seven characters after each line break. At the final break at + 2 equals
        // the size, which compare accepts.
        for (auto at = wire.find("\r\n"); at != std::string::npos; at = wire.find("\r\n", at + 2))
            lines += wire.compare(at + 2, 7, "Accept:") == 0;
        EXPECT_EQ(lines, c.accept ? 1u : 0u) << wire;
        if (c.accept)
            EXPECT_NE(wire.find(std::string("\r\n") + c.accept + "\r\n"), std::string::npos) << wire;
    }
}

TEST_F(HttpWireTest, MalformedHeaderTextIsRefusedWhole)
{
    HINTERNET connection = connect(scriptPort());
    HINTERNET request = open(connection, "/echo");
    // The explicit length 10 keeps the zero byte and the b after it. The last case opens with a
    // good line, which must be dropped along with the bad one.
    const std::string cases[] = {
        "X-Split: a\nInjected: 1",
        "X-Split: a\rInjected: 1",
        std::string("X-Nul: a\0b", 10),
        "no colon here",
        "Bad Name: x",
        "X-Fine: ok\r\nX-Split: a\nInjected: 1",
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(HttpAddRequestHeaders(request, text.data(), text.size(), 0x20000000)) << text;
        EXPECT_EQ(GetLastError(), 12153u) << text;
    }
    // The same request is still usable after the refusals, and carries nothing from them.
    const std::string wire = echo(request);
    EXPECT_EQ(wire.find("Injected"), std::string::npos) << wire;
    EXPECT_EQ(wire.find("X-Fine"), std::string::npos) << wire;
}

TEST_F(HttpWireTest, ControlCharactersInObjectNameAreEncoded)
{
    HINTERNET connection = connect(scriptPort());
    std::string object = "/echo?x=1 HTTP/1.0\r\nInjected: yes\r\n\r\nGET /\x7f\xc3\xa9";
    // Appended with its length, because a literal converted without one would end at the zero
    // byte.
    object += std::string("\0z\t", 3);
    const std::string wire = echo(open(connection, object));
    // Space, control characters, 0x7F and the two bytes of the accented letter become %XX, while
    // the colon, slash, question mark and equals sign stay as they are.
    EXPECT_EQ(wire.rfind("GET /echo?x=1%20HTTP/1.0%0D%0AInjected:%20yes%0D%0A%0D%0AGET%20/%7F%C3%A9"
                         "%00z%09 HTTP/1.0\r\n",
                         0),
              0u)
        << wire;
    EXPECT_EQ(wire.find("\r\nInjected"), std::string::npos);
}

TEST_F(HttpWireTest, AgentWithLineBreakNeverReachesTheWire)
{
    // The agent belongs to the session, so this test opens and closes its own. The refusal shows
    // up at the send.
    HINTERNET session = InternetOpen("Agent\r\nInjected: yes", 1, nullptr, nullptr);
    HINTERNET connection = InternetConnect(session, "127.0.0.1", scriptPort(), nullptr, nullptr, 3, 0);
    HINTERNET request = open(connection, "/echo");
    EXPECT_EQ(send(request), 12153u);
    InternetCloseHandle(session);
}

TEST_F(HttpWireTest, HostNameWithDelimitersIsRefused)
{
    // Calls InternetConnect directly, since the connect() helper expects a handle.
    for (const char* host : {"127.0.0.1/evil", "a b", "host\r\nX: y", "user@host"}) {
        EXPECT_EQ(InternetConnect(m_session, host, scriptPort(), nullptr, nullptr, 3, 0), nullptr)
            << host;
        EXPECT_EQ(GetLastError(), 12005u) << host;
    }
}

TEST_F(HttpWireTest, ClosedPortIsCannotConnect)
{
    // A port that was free a moment ago: nothing listens there.
    HINTERNET connection = connect(1);
    // The connection handle was created without trouble; the closed port is noticed when the
    // request is sent.
    EXPECT_EQ(send(open(connection, "/")), 12029u);
}

TEST_F(HttpWireTest, RequestHeadersAsSentCanBeQueried)
{
    HINTERNET connection = connect(scriptPort());
    HINTERNET request = open(connection, "/echo", "POST", 0, true);
    ASSERT_EQ(send(request, "abc"), 0u);
    // With 0x80000000 the query reads the request's own headers instead of the response's; "3" is
    // the length of "abc".
    EXPECT_EQ(query(request, 45), "POST");
    EXPECT_EQ(query(request, 0x80000000 | 24), "*/*");
    EXPECT_EQ(query(request, 0x80000000 | 5), "3");
    EXPECT_EQ(query(request, 0x80000000 | 39), kAgent);
}

} // namespace
} // namespace SkifflineTest
