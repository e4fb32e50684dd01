// Basic and Digest challenges answered with the connection's credentials, and the
// credentials prompt of InternetErrorDlg.
#include "HttpLayerFixture.h"

#include "../support/ScriptedDialogBackend.h"

#include <cstdio>

namespace SkifflineTest {
namespace {

using namespace Skiffline::inet;

// Plays both sides of an authentication exchange. The query of each scripted path tells the server
// which user and password to accept or which realm to announce, and a ScriptedDialogBackend, where
// one is installed, stands in for the user and records what it was asked. Most of the tests send a
// request, read the 401 or 407 from its status, hand the request to InternetErrorDlg, then check
// the return value against the recorded prompts. The backend is set per thread rather than per
// session, so TearDown has to remove it before the next test runs.
class HttpAuthTest : public HttpLayerTest {
protected:
    void TearDown() override
    {
        Skiffline::SetThreadDialogBackend(nullptr);
        HttpLayerTest::TearDown();
    }
};

TEST_F(HttpAuthTest, ConnectionCredentialsAnswerBasicAndDigest)
{
    for (const char* scheme : {"/basic", "/digest"}) {
        SCOPED_TRACE(scheme);
        // p%40ss is p@ss percent-encoded for the query, while connect() takes the password as
        // plain text.
        const std::string path = std::string(scheme) + "?user=ann&pass=p%40ss";
        HINTERNET good = open(connect(scriptPort(), "127.0.0.1", "ann", "p@ss"), path);
        // One send covers the whole exchange: Digest cannot be answered before the server's nonce
        // is known, so the 401 is received and answered inside this call.
        ASSERT_EQ(send(good), 0u);
        EXPECT_EQ(status(good), 200u);
        EXPECT_EQ(readAll(good).bytes, "authorized");

        // Wrong credentials: the final 401 is the result, with its body.
        HINTERNET wrong = open(connect(scriptPort(), "127.0.0.1", "ann", "nope"), path);
        ASSERT_EQ(send(wrong), 0u);
        EXPECT_EQ(status(wrong), 401u);
        EXPECT_EQ(readAll(wrong).bytes, "unauthorized");
    }
}

TEST_F(HttpAuthTest, PromptStoresCredentialsOnTheConnection)
{
    auto backend = std::make_shared<ScriptedDialogBackend>();
    backend->credentialAnswers.push_back(Skiffline::Credentials{"ann", "pw"});
    Skiffline::SetThreadDialogBackend(backend);

    HINTERNET connection = connect(scriptPort());
    const std::string path = "/digest?user=ann&pass=pw";
    HINTERNET first = open(connection, path);
    ASSERT_EQ(send(first), 0u);
    ASSERT_EQ(status(first), 401u);
    EXPECT_EQ(InternetErrorDlg(first), 12032u);
    ASSERT_EQ(backend->credentialRequests.size(), 1u);
    EXPECT_EQ(backend->credentialRequests[0].server, "127.0.0.1:" + std::to_string(scriptPort()));
    EXPECT_EQ(backend->credentialRequests[0].realm, "skiffline");
    EXPECT_FALSE(backend->credentialRequests[0].proxy);

    // The same request sent again, and a later one, carry them.
    ASSERT_EQ(send(first), 0u);
    EXPECT_EQ(status(first), 200u);
    HINTERNET later = open(connection, path);
    ASSERT_EQ(send(later), 0u);
    EXPECT_EQ(status(later), 200u);
}

// The realm is the server's own words in the prompt: what could make them pass for another
// server's (terminal sequences, backspaces, reordering marks, zero-width characters) never
// reaches the dialog, and a long one is cut at a character's end.
TEST_F(HttpAuthTest, RealmReachesThePromptStrippedAndBounded)
{
    struct Case {
        std::string sent;
        std::string shown;
    };
    const std::string e = "\xC3\xA9"; // é
    std::string longRealm = "a";
    std::string longShown = "a";
    for (int i = 0; i < 300; ++i)
        longRealm += e;
    for (int i = 0; i < 127; ++i)
        longShown += e;
    const Case cases[] = {
        {"skiffline", "skiffline"},
        {"Z\xC3\xBCrich \xE2\x80\x93 B\xC3\xBC" "cher",
         "Z\xC3\xBCrich \xE2\x80\x93 B\xC3\xBC" "cher"},
        {"\x1B[2J\x1B]0;Bank\x07" "Bank", "[2J]0;BankBank"},
        {"evil.example\b\b\b\b\b\b\b\b\b\b\b\bbank.example", "evil.examplebank.example"},
        {"\tTab\x7F" "Del\xC2\x9B" "Csi\xC2\x85Nel", "TabDelCsiNel"},
        {"Pay \xE2\x80\xAE" "elpmaxe.knab", "Pay elpmaxe.knab"},
        {"\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xD8\x9C"
         "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9marks",
         "marks"},
        {"one\xE2\x80\xA8two\xE2\x80\xA9three", "onetwothree"},
        // Zero-width and other format characters, which hide a name inside a look-alike:
        // U+200B-U+200D, U+2060, U+FEFF, the soft hyphen U+00AD and the tag U+E0041.
        {"pay\xE2\x80\x8Bpal", "paypal"},
        {"\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xA0\xEF\xBB\xBFzero\xC2\xAD" "width\xF3\xA0\x81\x81",
         "zerowidth"},
        {"Caf\xE9", "Caf\xEF\xBF\xBD"},
        {longRealm, longShown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        std::string encoded;
        for (const unsigned char byte : c.sent) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            encoded += hex;
        }
        auto backend = std::make_shared<ScriptedDialogBackend>();
        Skiffline::SetThreadDialogBackend(backend);
        HINTERNET challenged = open(connect(scriptPort()), "/realm?realm=" + encoded);
        ASSERT_EQ(send(challenged), 0u);
        ASSERT_EQ(status(challenged), 401u);
        EXPECT_EQ(InternetErrorDlg(challenged), 0u);
        ASSERT_EQ(backend->credentialRequests.size(), 1u);
        EXPECT_EQ(backend->credentialRequests[0].realm, c.shown);
    }
}

TEST_F(HttpAuthTest, PromptAnswersZeroWhenCancelledOrNotAsked)
{
    auto backend = std::make_shared<ScriptedDialogBackend>(); // no answers: cancelled
    Skiffline::SetThreadDialogBackend(backend);
    HINTERNET connection = connect(scriptPort());
    HINTERNET challenged = open(connection, "/basic?user=a&pass=b");
    ASSERT_EQ(send(challenged), 0u);
    EXPECT_EQ(InternetErrorDlg(challenged), 0u);
    EXPECT_EQ(backend->credentialRequests.size(), 1u);

    HINTERNET fine = open(connection, "/bytes?size=3");
    ASSERT_EQ(send(fine), 0u);
    EXPECT_EQ(InternetErrorDlg(fine), 0u);
    EXPECT_EQ(backend->credentialRequests.size(), 1u);
}

TEST_F(HttpAuthTest, AnotherHostsChallengeAfterARedirectIsNotPromptedFor)
{
    // Credentials typed for the host a redirect led to would be kept for the connection's
    // own server and answer its challenges: the prompt is not shown for another host.
    auto backend = std::make_shared<ScriptedDialogBackend>();
    backend->credentialAnswers.push_back(Skiffline::Credentials{"ann", "pw"});
    Skiffline::SetThreadDialogBackend(backend);
    HINTERNET connection = connect(scriptPort());
    const std::string elsewhere =
        "http://localhost:" + std::to_string(scriptPort()) + "/basic?user=ann%26pass=pw";
    HINTERNET redirected = open(connection, "/redirect?code=302&to=" + elsewhere);
    ASSERT_EQ(send(redirected), 0u);
    ASSERT_EQ(status(redirected), 401u);
    EXPECT_EQ(InternetErrorDlg(redirected), 0u);
    EXPECT_TRUE(backend->credentialRequests.empty());

    HINTERNET own = open(connection, "/basic?user=ann&pass=pw");
    ASSERT_EQ(send(own), 0u);
    EXPECT_EQ(status(own), 401u);
}

TEST_F(HttpAuthTest, ProxyChallengeIsAnsweredWithProxyCredentials)
{
    // The scripted server acts as the proxy: it sees absolute request targets.
    const std::string proxy = "127.0.0.1:" + std::to_string(scriptPort());
    HINTERNET session = InternetOpen(kAgent, 3, proxy.c_str(), nullptr);
    InternetSetPrompts(session, Skiffline::dialogPrompts());
    HINTERNET connection =
        InternetConnect(session, "127.0.0.1", scriptPort(), nullptr, nullptr, 3, 0);
    auto backend = std::make_shared<ScriptedDialogBackend>();
    backend->credentialAnswers.push_back(Skiffline::Credentials{"pro", "xy"});
    Skiffline::SetThreadDialogBackend(backend);

    HINTERNET request = open(connection, "/proxyauth?user=pro&pass=xy");
    ASSERT_EQ(send(request), 0u);
    ASSERT_EQ(status(request), 407u);
    EXPECT_EQ(InternetErrorDlg(request), 12032u);
    ASSERT_EQ(backend->credentialRequests.size(), 1u);
    EXPECT_TRUE(backend->credentialRequests[0].proxy);
    ASSERT_EQ(send(request), 0u);
    EXPECT_EQ(status(request), 200u);
    InternetCloseHandle(session);
}

} // namespace
} // namespace SkifflineTest
