/*
 * Pairs an atomic stop flag with a mutex-guarded list of multi handles to wake.
 */
#include "CancelToken.h"

#include <curl/curl.h>

#include <algorithm>

namespace Skiffline::inet {

void CancelToken::cancel() noexcept
{
    // Set before the wakeups, so a wait that one of them ends already finds the request.
    m_cancelled.store(true, std::memory_order_release);
    const std::lock_guard lock(m_mutex);
    for (void* multi : m_waiters)
        curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void CancelToken::attach(void* multi)
{
    const std::lock_guard lock(m_mutex);
    m_waiters.push_back(multi);
}

void CancelToken::detach(void* multi) noexcept
{
    // Waits out a cancel() still walking the list.
    const std::lock_guard lock(m_mutex);
    const auto at = std::find(m_waiters.begin(), m_waiters.end(), multi);
    if (at != m_waiters.end())
        m_waiters.erase(at);
}

} // namespace Skiffline::inet
