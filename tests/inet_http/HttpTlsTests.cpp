// HTTPS: the certificate and host name are checked, and each failure has its own code.
#include "HttpLayerFixture.h"

#include <cstdlib>

namespace SkifflineTest {
namespace {

using namespace Skiffline::inet;

class HttpTlsTest : public HttpLayerTest {
protected:
    std::uint32_t fetch(const char* portName, const char* host)
    {
        HINTERNET request = open(connect(port(portName), host), "/page.html", nullptr, kSecure);
        const auto error = send(request);
        if (error == 0)
            EXPECT_NE(readAll(request).bytes.find("Skiffline test page"), std::string::npos);
        return error;
    }
};

TEST_F(HttpTlsTest, EachCertificateFaultHasItsCode)
{
    struct Case {
        const char* portName;
        const char* host;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"nginx_tls_port", "localhost", 0},
        {"nginx_tls_port", "127.0.0.1", 0},
        {"nginx_tls_wrongname_port", "localhost", 12038},
        {"nginx_tls_expired_port", "localhost", 12037},
        {"nginx_port", "localhost", 12157}, // plain HTTP answers the handshake
    };
    for (const auto& c : cases)
        EXPECT_EQ(fetch(c.portName, c.host), c.expected) << c.portName << " " << c.host;
}

TEST_F(HttpTlsTest, UnknownAuthorityIsRefused)
{
    // Without the test CA only the system's authorities are trusted.
    const std::string testCa = std::getenv("SSL_CERT_FILE") ? std::getenv("SSL_CERT_FILE") : "";
    ::setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 1);
    const auto error = fetch("nginx_tls_port", "localhost");
    ::setenv("SSL_CERT_FILE", testCa.c_str(), 1);
    EXPECT_EQ(error, 12045u);
}

} // namespace
} // namespace SkifflineTest
