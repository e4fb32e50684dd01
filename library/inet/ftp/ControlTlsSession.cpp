#include "ControlTlsSession.h"

namespace Skiffline::inet {

namespace {

// The index of the ControlTlsSession in the extra data of each TLS context it set up.
int contextIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

} // namespace

ControlTlsSession::~ControlTlsSession()
{
    SSL_SESSION_free(m_session);
}

void ControlTlsSession::install(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2 | CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &ControlTlsSession::onContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
}

void ControlTlsSession::controlConnecting() noexcept
{
    SSL_SESSION_free(m_session);
    m_session = nullptr;
    m_controlPending = true;
}

ControlTlsSession* ControlTlsSession::of(const SSL* ssl)
{
    return static_cast<ControlTlsSession*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl),
                                                               contextIndex()));
}

CURLcode ControlTlsSession::onContext(CURL*, void* context, void* self)
{
    // libcurl makes a context for each connection, the control connection's before those of
    // its data connections.
    auto& kept = *static_cast<ControlTlsSession*>(self);
    auto* tls = static_cast<SSL_CTX*>(context);
    if (SSL_CTX_set_ex_data(tls, contextIndex(), &kept) != 1)
        return CURLE_SSL_CONNECT_ERROR;
    const bool control = kept.m_controlPending;
    kept.m_controlPending = false;
    SSL_CTX_set_info_callback(tls, control ? &ControlTlsSession::onControlInfo
                                           : &ControlTlsSession::onDataInfo);
    return CURLE_OK;
}

void ControlTlsSession::onControlInfo(const SSL* ssl, int where, int)
{
    if (!(where & SSL_CB_HANDSHAKE_DONE))
        return;
    if (auto* kept = of(ssl)) {
        SSL_SESSION_free(kept->m_session);
        kept->m_session = SSL_get1_session(const_cast<SSL*>(ssl));
    }
}

void ControlTlsSession::onDataInfo(const SSL* ssl, int where, int)
{
    // Before the first handshake message is made, whatever session libcurl chose (and not at
    // a renegotiation, which keeps to the connection's session).
    if (!(where & SSL_CB_HANDSHAKE_START) || !SSL_in_before(ssl))
        return;
    const auto* kept = of(ssl);
    if (kept && kept->m_session)
        SSL_set_session(const_cast<SSL*>(ssl), kept->m_session);
}

} // namespace Skiffline::inet
