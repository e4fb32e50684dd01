// Secure sends: to a server that asks for credentials HTML asks once and sends again; a form
// POST that was sent is read, not sent again.
#include "HttpTestSupport.h"

#include <Skiffline/Constants.h>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

// Runs HTTPS requests against a Python server started anew for each test, and checks how often
// credentials are asked for and what text comes back. The fixture's SetUp finds the certificate,
// spawns the server and builds the URLs from the port that the server prints on its standard
// output. The tests queue answers in the dialogs object before calling HTML, then look at the
// requests it recorded. TearDown stops the server through its destructor.
extern char** environ;

using namespace Skiffline;
using namespace SkifflineTest;

namespace {

// tls_auth_server.py, run for one test with the certificate of the test servers' "localhost".
class TlsAuthServer {
public:
    TlsAuthServer(const std::string& certificate, const std::string& key)
    {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        // The child must not keep its own copy of the write end of its input, or closing m_stdin
        // in the parent would never give it an end of file.
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const std::string script = std::string(SKIFFLINE_HTTP_TEST_DIR) + "/tls_auth_server.py";
        const char* argv[] = {"/usr/bin/python3", script.c_str(), certificate.c_str(),
                              key.c_str(), "skipper", "s3cret", nullptr};
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_stdin = input[1];
        // The parent's copy of output[1] is closed by now, so if the spawn failed the read meets
        // end of file at once and the port stays 0 without the full wait.
        m_port = readPort(output[0]);
        ::close(output[0]);
    }

    ~TlsAuthServer()
    {
        if (m_stdin >= 0)
            ::close(m_stdin); // the server ends when its input closes
        if (m_pid <= 0)
            return;
        // Up to 50 checks 100 ms apart give the child about five seconds to exit by itself; after
        // that it is killed, and the last waitpid reaps it so that no zombie is left.
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return;
            ::usleep(100'000);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

    TlsAuthServer(const TlsAuthServer&) = delete;
    TlsAuthServer& operator=(const TlsAuthServer&) = delete;

    // 0 when the server did not come up within ten seconds.
    std::uint16_t port() const { return m_port; }

private:
    static std::uint16_t readPort(int fd)
    {
        std::string line;
        // At most 100 rounds of up to 100 ms each make the ten seconds. The text may arrive in
        // pieces, so it is gathered until a newline shows that the number is complete: "84" and
        // then "43\n" give 8443.
        for (int waited = 0; waited < 100 && line.find('\n') == std::string::npos; ++waited) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[32];
            const auto got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        return line.find('\n') == std::string::npos
                   ? 0
                   : static_cast<std::uint16_t>(std::stoul(line));
    }

    pid_t m_pid = -1;
    // These defaults stay when the pipes cannot be made, and the destructor then has nothing to
    // close or wait for.
    int m_stdin = -1;
    std::uint16_t m_port = 0;
};

class HttpSecureAuthTest : public HttpTest {
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        const std::string pki = envDirectory("SKIFFLINE_HTTP_ENV") + "/pki/";
        // Skipping returns from SetUp with server still null; TearDown runs all the same, and its
        // reset does nothing then.
        if (!std::filesystem::exists(pki + "good.pem") || !std::filesystem::exists(pki + "good.key"))
            GTEST_SKIP() << "the test servers keep no certificate for localhost in " << pki;
        server = std::make_unique<TlsAuthServer>(pki + "good.pem", pki + "good.key");
        ASSERT_NE(server->port(), 0) << "the TLS server did not start";
        base = "https://localhost:" + std::to_string(server->port());
        url = base + "/secret";
    }

    void TearDown() override
    {
        server.reset();
        HttpTest::TearDown();
    }

    std::unique_ptr<TlsAuthServer> server;
    std::string base;
    std::string url;
};

} // namespace

TEST_F(HttpSecureAuthTest, EnteredCredentialsAreAskedForOnceAndSentAgain)
{
    // The same pair is passed to the server on its command line. Only one answer is queued, and
    // the exact count below fails if HTML prompts again.
    dialogs->credentialAnswers.push_back(Credentials{"skipper", "s3cret"});
    open(url);
    EXPECT_EQ(http->HTML(), "authorized");
    ASSERT_EQ(dialogs->credentialRequests.size(), 1u);
    EXPECT_EQ(dialogs->credentialRequests[0].realm, "skiffline");
}

TEST_F(HttpSecureAuthTest, CancelledPromptsLeaveTheRefusalAsTheText)
{
    open(url);
    EXPECT_EQ(http->HTML(), "unauthorized");
    EXPECT_FALSE(dialogs->credentialRequests.empty());
}

TEST_F(HttpSecureAuthTest, CredentialsRefusedAtEveryPromptLeaveTheRefusalAsTheText)
{
    // Thirty wrong answers are more than HTML may use up: some must be left at the end, which
    // shows that it stopped prompting by itself and not for want of answers.
    for (int i = 0; i < 30; ++i)
        dialogs->credentialAnswers.push_back(Credentials{"skipper", "wrong" + std::to_string(i)});
    open(url);
    EXPECT_EQ(http->HTML(), "unauthorized");
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("401"));
    EXPECT_FALSE(dialogs->credentialAnswers.empty());
}

TEST_F(HttpSecureAuthTest, SentFormPostIsReadWithoutAnotherSend)
{
    open(base + "/form", SKL_HTTP_REQUEST_TYPE_POST);
    // The POST goes out here, so HTML has only to read the reply, which is the form body itself.
    EXPECT_TRUE(http->SendRequest(std::string("name=skiff")));
    EXPECT_EQ(http->HTML(), "name=skiff");
}
