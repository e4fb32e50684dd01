// The handle of an HTTP connection: the server and what every request under it inherits
// (agent, proxy settings, credentials, time-outs). Nothing goes on the wire until a request
// is sent.
#pragma once

#include "../Credentials.h"
#include "../Handle.h"
#include "../SessionHandle.h"
#include "../TimeoutOptions.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace Skiffline::inet {

class HttpConnectionHandle final : public Handle {
public:
    HttpConnectionHandle(const SessionHandle& session, std::string server, std::uint16_t port);

    const std::string& server() const noexcept { return m_server; }
    // The port a request uses: the given one, or 80 / 443 when it was 0.
    std::uint16_t port(bool secure) const noexcept;
    // The session's settings as they were when the connection was made.
    const SessionHandle& session() const noexcept { return m_session; }

    // Credentials for the server (401) and for a proxy (407); set by InternetConnect and
    // by the credentials prompt.
    std::optional<Credentials> serverCredentials() const;
    std::optional<Credentials> proxyCredentials() const;
    void setServerCredentials(Credentials credentials);
    void setProxyCredentials(Credentials credentials);
    // The scheme of the server's last challenge. Once known, later requests use only it:
    // Basic goes out at once, Digest first probes without the body, so that a streamed body
    // is never needed twice.
    enum class AuthScheme { Unknown, Basic, Digest };
    AuthScheme serverAuthScheme() const;
    void setServerAuthScheme(AuthScheme scheme);

    // Options 2 (connect time-out), 5 (send time-out) and 6 (receive time-out), the session's
    // at the start; requests opened later start with these values.
    bool queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength) override;
    bool setOption(std::uint32_t option, const void* buffer, std::uint32_t bufferLength) override;
    TimeoutOptions timeouts() const;

private:
    SessionHandle m_session;
    std::string m_server;
    std::uint16_t m_port;
    mutable std::mutex m_mutex;
    std::optional<Credentials> m_serverCredentials;
    std::optional<Credentials> m_proxyCredentials;
    AuthScheme m_serverAuthScheme = AuthScheme::Unknown;
    TimeoutOptions m_timeouts;
};

} // namespace Skiffline::inet
