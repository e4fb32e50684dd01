/*
 * Runs transfers on one multi handle and hands each result to its Transfer through the pointer
 * kept as the easy handle's private data. Bytes move only in perform(); wait() just sleeps until
 * there is work. Easy handles come from takeEasy() and go back through giveBack(), once remove()
 * has taken them out.
 */
#include "Driver.h"

#include "CurlGlobal.h"
#include "Transfer.h"

namespace Skiffline::inet {

Driver::Driver()
{
    ensureCurlInitialized();
    m_multi = curl_multi_init();
}

Driver::~Driver()
{
    for (CURL* easy : m_idle)
        curl_easy_cleanup(easy);
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

void Driver::keepConnections(long count)
{
    if (m_multi)
        curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, count);
}

bool Driver::add(Transfer& transfer)
{
    return m_multi && curl_multi_add_handle(m_multi, transfer.easy()) == CURLM_OK;
}

void Driver::remove(Transfer& transfer)
{
    if (m_multi)
        curl_multi_remove_handle(m_multi, transfer.easy());
}

bool Driver::perform()
{
    int running = 0;
    // On a failed round no completions are read, so no transfer is told of its end here.
    if (!m_multi || curl_multi_perform(m_multi, &running) != CURLM_OK)
        return false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        void* owner = nullptr;
        // A handle with no private pointer has no transfer to tell and is passed over.
        if (curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner) == CURLE_OK && owner)
            static_cast<Transfer*>(owner)->completed(message->data.result);
    }
    return true;
}

void Driver::wait(int ms)
{
    if (m_multi)
        curl_multi_poll(m_multi, nullptr, 0, ms, nullptr);
}

void Driver::wakeup() noexcept
{
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

CURL* Driver::takeEasy()
{
    if (m_idle.empty())
        return curl_easy_init();
    CURL* easy = m_idle.back();
    m_idle.pop_back();
    return easy;
}

void Driver::giveBack(CURL* easy) noexcept
{
    if (!easy)
        return;
    // With four handles already idle, a fifth is freed instead of kept.
    if (m_idle.size() >= kKeptEasy) {
        curl_easy_cleanup(easy);
        return;
    }
    // Also clears the private pointer, so the next user must set its own before completions can
    // reach it.
    curl_easy_reset(easy);
    m_idle.push_back(easy);
}

} // namespace Skiffline::inet
