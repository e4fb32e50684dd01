// The one object of a session that any thread may touch: a request to stop the transfer that
// runs under the session now. Every wait of a Transfer checks it, and a cancel wakes a wait at
// once; the transfer then ends with 12017.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

namespace Skiffline::inet {

class CancelToken {
public:
    // Asks the running transfer to stop; from any thread, also from inside an event handler.
    void cancel() noexcept;
    // Whether a stop was asked since the last reset.
    bool cancelled() const noexcept { return m_cancelled.load(std::memory_order_acquire); }
    // Forgets an earlier request; the owner's thread calls it when a new operation begins.
    void reset() noexcept { m_cancelled.store(false, std::memory_order_release); }

    // A transfer registers the libcurl multi handle it waits on (its driver's), so that
    // cancel() can wake that wait, and withdraws it before the multi handle goes away.
    void attach(void* multi);
    void detach(void* multi) noexcept;

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex; // guards m_waiters against a cancel from another thread
    std::vector<void*> m_waiters;
};

} // namespace Skiffline::inet
