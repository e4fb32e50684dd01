/*
 * Rations signal checks with two values shared by the whole process: the identifier of Python's
 * main thread and the time of the last check granted. noteMainThread must run first; due then
 * compares plain numbers and touches no Python object.
 */
#include "SignalCheck.h"

#include <pybind11/pybind11.h>

namespace SkifflinePython {

namespace py = pybind11;

std::atomic<unsigned long> SignalCheck::s_mainThread{0};
std::atomic<std::int64_t> SignalCheck::s_lastCheck{0};

void SignalCheck::noteMainThread()
{
    // Asks threading instead of taking the current thread, so an import on another thread still
    // notes the right one.
    const py::object main = py::module_::import("threading").attr("main_thread")();
    s_mainThread.store(main.attr("ident").cast<unsigned long>(), std::memory_order_relaxed);
}

bool SignalCheck::due()
{
    if (PyThread_get_thread_ident() != s_mainThread.load(std::memory_order_relaxed))
        return false;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t interval = std::chrono::nanoseconds(kInterval).count();
    std::int64_t last = s_lastCheck.load(std::memory_order_relaxed);
    // With the last check at 100 ms, a call at 107 ms returns false and leaves the time alone; one
    // at 110 ms stores 110 and returns true.
    if (now - last < interval)
        return false;
    // Only the main thread gets here; the exchange keeps the value whole all the same.
    return s_lastCheck.compare_exchange_strong(last, now, std::memory_order_relaxed);
}

} // namespace SkifflinePython
