// Ends the process when a test step runs past its bound, so that a hang is reported as a
// failure naming the step instead of blocking the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace SkifflineTest {

class Watchdog {
public:
    Watchdog(std::string step, std::chrono::seconds bound)
        : m_thread([this, step = std::move(step), bound] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, bound, [this] { return m_finished; })) {
                  std::fprintf(stderr, "FAILED: %s did not end within %lld s\n", step.c_str(),
                               static_cast<long long>(bound.count()));
                  std::fflush(stderr);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread; // last: it starts once the rest is ready
};

} // namespace SkifflineTest
