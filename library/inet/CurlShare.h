// What the transfers of one session share through libcurl: its cache of open connections (so
// that a request reuses the connection the last one to the same server left open), its TLS
// sessions (so that a new connection to a server resumes the last handshake) and its name
// lookups. Each transfer holds the share for as long as its easy handle lives.
#pragma once

#include <curl/curl.h>

#include <mutex>

namespace Skiffline::inet {

class CurlShare {
public:
    CurlShare();
    // Closes the connections still cached.
    ~CurlShare();
    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;

    // The share to set on an easy handle (CURLOPT_SHARE); null when libcurl could not make one.
    CURLSH* handle() const noexcept { return m_share; }

private:
    static void lock(CURL* easy, curl_lock_data data, curl_lock_access access, void* self);
    static void unlock(CURL* easy, curl_lock_data data, void* self);

    CURLSH* m_share = nullptr;
    // One lock for all the shared data: the handles of a session are used from one thread,
    // so the lock is there for libcurl's own bookkeeping and never contended.
    std::recursive_mutex m_mutex;
};

} // namespace Skiffline::inet
