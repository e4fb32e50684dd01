#include "HttpConnectionHandle.h"

#include "../Schemes.h"

namespace Skiffline::inet {

HttpConnectionHandle::HttpConnectionHandle(const SessionHandle& session, std::string server,
                                           std::uint16_t port)
    : Handle(HandleKind::HttpConnection), m_session(SessionHandle::SettingsCopy{}),
      m_server(std::move(server)), m_port(port)
{
    m_session.agent = session.agent;
    m_session.accessType = session.accessType;
    m_session.proxy = session.proxy;
    m_session.proxyBypass = session.proxyBypass;
    m_session.cancelToken = session.cancelToken;
    m_session.prompts = session.prompts;
    // The session's cache of connections and TLS sessions: a Connect to a server that an earlier
    // one of the session reached reuses its connection.
    m_session.share = session.share;
    m_session.driver = session.driver;
    m_timeouts = session.timeouts;
}

std::uint16_t HttpConnectionHandle::port(bool secure) const noexcept
{
    return m_port ? m_port : httpScheme(secure).defaultPort;
}

std::optional<Credentials> HttpConnectionHandle::serverCredentials() const
{
    std::lock_guard lock(m_mutex);
    return m_serverCredentials;
}

std::optional<Credentials> HttpConnectionHandle::proxyCredentials() const
{
    std::lock_guard lock(m_mutex);
    return m_proxyCredentials;
}

void HttpConnectionHandle::setServerCredentials(Credentials credentials)
{
    std::lock_guard lock(m_mutex);
    m_serverCredentials = std::move(credentials);
}

void HttpConnectionHandle::setProxyCredentials(Credentials credentials)
{
    std::lock_guard lock(m_mutex);
    m_proxyCredentials = std::move(credentials);
}

HttpConnectionHandle::AuthScheme HttpConnectionHandle::serverAuthScheme() const
{
    std::lock_guard lock(m_mutex);
    return m_serverAuthScheme;
}

void HttpConnectionHandle::setServerAuthScheme(AuthScheme scheme)
{
    std::lock_guard lock(m_mutex);
    m_serverAuthScheme = scheme;
}

bool HttpConnectionHandle::queryOption(std::uint32_t option, void* buffer,
                                       std::uint32_t* bufferLength)
{
    bool result = false;
    std::lock_guard lock(m_mutex);
    if (m_timeouts.query(option, buffer, bufferLength, result))
        return result;
    return Handle::queryOption(option, buffer, bufferLength);
}

bool HttpConnectionHandle::setOption(std::uint32_t option, const void* buffer,
                                     std::uint32_t bufferLength)
{
    bool result = false;
    std::lock_guard lock(m_mutex);
    if (m_timeouts.set(option, buffer, bufferLength, result))
        return result;
    return Handle::setOption(option, buffer, bufferLength);
}

TimeoutOptions HttpConnectionHandle::timeouts() const
{
    std::lock_guard lock(m_mutex);
    return m_timeouts;
}

} // namespace Skiffline::inet
