#include "FtpsSessionTable.h"

#include <cstdint>

namespace Skiffline::inet {

namespace {

// The indexes of the table and of the connection id in the extra data of each TLS context.
int tableIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}
int connectionIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

FtpsSessionTable* tableOf(const SSL* ssl)
{
    return static_cast<FtpsSessionTable*>(
        SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), tableIndex()));
}
curl_off_t connectionOf(const SSL* ssl)
{
    return static_cast<curl_off_t>(reinterpret_cast<std::intptr_t>(
        SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), connectionIndex())));
}

} // namespace

FtpsSessionTable::~FtpsSessionTable()
{
    for (auto& [connection, session] : m_sessions)
        SSL_SESSION_free(session);
}

void FtpsSessionTable::install(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2 | CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &FtpsSessionTable::onContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
}

CURLcode FtpsSessionTable::onContext(CURL* easy, void* context, void* self)
{
    auto& table = *static_cast<FtpsSessionTable*>(self);
    auto* tls = static_cast<SSL_CTX*>(context);
    curl_off_t connection = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONN_ID, &connection) != CURLE_OK || connection < 0)
        return CURLE_SSL_CONNECT_ERROR;
    if (SSL_CTX_set_ex_data(tls, tableIndex(), &table) != 1 ||
        SSL_CTX_set_ex_data(tls, connectionIndex(),
                            reinterpret_cast<void*>(static_cast<std::intptr_t>(connection))) != 1)
        return CURLE_SSL_CONNECT_ERROR;
    const bool control = table.m_sessions.find(connection) == table.m_sessions.end();
    SSL_CTX_set_info_callback(tls, control ? &FtpsSessionTable::onControlInfo
                                           : &FtpsSessionTable::onDataInfo);
    return CURLE_OK;
}

void FtpsSessionTable::onControlInfo(const SSL* ssl, int where, int)
{
    if (!(where & SSL_CB_HANDSHAKE_DONE))
        return;
    if (auto* table = tableOf(ssl))
        table->keep(connectionOf(ssl), SSL_get1_session(const_cast<SSL*>(ssl)));
}

void FtpsSessionTable::onDataInfo(const SSL* ssl, int where, int)
{
    // Before the first handshake message is made, whatever session libcurl chose (and not at
    // a renegotiation, which keeps to the connection's session).
    if (!(where & SSL_CB_HANDSHAKE_START) || !SSL_in_before(ssl))
        return;
    auto* table = tableOf(ssl);
    if (!table)
        return;
    const auto found = table->m_sessions.find(connectionOf(ssl));
    if (found != table->m_sessions.end() && found->second)
        SSL_set_session(const_cast<SSL*>(ssl), found->second);
}

void FtpsSessionTable::keep(curl_off_t connection, SSL_SESSION* session)
{
    auto [entry, added] = m_sessions.try_emplace(connection, session);
    if (!added) {
        SSL_SESSION_free(entry->second);
        entry->second = session;
        return;
    }
    m_order.push_back(connection);
    if (m_order.size() > kKept) {
        const auto oldest = m_sessions.find(m_order.front());
        SSL_SESSION_free(oldest->second);
        m_sessions.erase(oldest);
        m_order.pop_front();
    }
}

} // namespace Skiffline::inet
