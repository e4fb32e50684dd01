// The driver of one session's transfers: one libcurl multi handle for all of them, whose
// connection cache keeps the session's connections (an FTP control connection, an SSH
// session, HTTP connections) from one transfer to the next. Each round of work routes every
// completion to the transfer it belongs to, whichever transfer's wait did that round.
//
// Threads: a driver belongs to the thread that runs it (one at a time); only wakeup() may be
// called from any thread.
#pragma once

#include <curl/curl.h>

#include <vector>

namespace Skiffline::inet {

class Transfer;

class Driver {
public:
    Driver();
    // Its transfers are gone by then; the cached connections close here.
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // False when libcurl could not make the multi handle (nothing can run then).
    bool valid() const noexcept { return m_multi != nullptr; }
    CURLM* multi() const noexcept { return m_multi; }
    // How many connections the cache keeps open (libcurl's default: 4 per transfer added).
    void keepConnections(long count);

    // Adds a transfer's easy handle: it runs from the next round on. False on failure.
    bool add(Transfer& transfer);
    // Takes it out again: unfinished, it is cut off (and its connection closed); finished,
    // its connection stays in the cache.
    void remove(Transfer& transfer);

    // One round of libcurl's work on every transfer, then each finished one told so. False
    // when the multi handle failed.
    bool perform();
    // Waits up to ms milliseconds for a socket, a timer of libcurl's, or a wakeup().
    void wait(int ms);
    // Ends a wait() at once; from any thread.
    void wakeup() noexcept;

    // An easy handle for the next transfer: one an earlier transfer gave back (its options
    // reset, its caches kept), or a new one; null when libcurl could not make one.
    CURL* takeEasy();
    // Keeps a finished transfer's easy handle (out of the multi handle) for the next one.
    void giveBack(CURL* easy) noexcept;

private:
    // The easy handles kept at most: one per transfer at once, which for a session is one.
    static constexpr std::size_t kKeptEasy = 4;

    CURLM* m_multi = nullptr;
    std::vector<CURL*> m_idle;
};

} // namespace Skiffline::inet
