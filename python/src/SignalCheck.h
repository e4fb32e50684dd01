// When an operation that runs with the GIL released looks for a pending signal (Ctrl+C) between
// two chunks without an event handler to call: on Python's main thread, the one that signal
// handlers run on, and at most once per interval, as taking the GIL back costs up to Python's
// switch interval while another thread runs Python code.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace SkifflinePython {

class SignalCheck {
public:
    // The least time between two checks.
    static constexpr std::chrono::milliseconds kInterval{10};

    // Notes which thread is Python's main thread; once, at import, with the GIL held.
    static void noteMainThread();
    // Whether the calling thread should take the GIL now and check for signals: true on the
    // main thread once kInterval has passed since the last time it said so. No GIL needed.
    static bool due();

private:
    static std::atomic<unsigned long> s_mainThread;
    static std::atomic<std::int64_t> s_lastCheck; // steady clock, nanoseconds
};

} // namespace SkifflinePython
