/*
 * Builds the libcurl share handle for connections, TLS sessions and name lookups, with one
 * recursive mutex behind libcurl's lock callbacks.
 */
#include "CurlShare.h"

#include "CurlGlobal.h"

namespace Skiffline::inet {

CurlShare::CurlShare()
{
    ensureCurlInitialized();
    m_share = curl_share_init();
    // handle() then stays null, and the destructor has nothing to free.
    if (!m_share)
        return;
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
    // The callbacks are static: libcurl passes this pointer back as their last argument, which is
    // how they reach the mutex.
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    for (const auto data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS})
        curl_share_setopt(m_share, CURLSHOPT_SHARE, data);
}

CurlShare::~CurlShare()
{
    if (m_share)
        curl_share_cleanup(m_share);
}

void CurlShare::lock(CURL*, curl_lock_data, curl_lock_access, void* self)
{
    static_cast<CurlShare*>(self)->m_mutex.lock();
}

void CurlShare::unlock(CURL*, curl_lock_data, void* self)
{
    static_cast<CurlShare*>(self)->m_mutex.unlock();
}

} // namespace Skiffline::inet
