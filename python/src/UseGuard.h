// Lets one thread at a time into the operations of an object. The library's objects are used
// from one thread at a time, and their calls run with the GIL released, so a second Python
// thread could reach an object in the middle of another's call: it gets RuntimeError instead.
// The thread that is inside may come in again (an event handler reading a property).
#pragma once

#include <mutex>
#include <thread>

namespace SkifflinePython {

class UseGuard {
public:
    // Holds the object for the calling thread until it goes.
    class Entry {
    public:
        explicit Entry(UseGuard& guard) : m_guard(guard) {}
        ~Entry() { m_guard.leave(); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        UseGuard& m_guard;
    };

    // Enters for the calling thread; raises RuntimeError when another thread is inside.
    [[nodiscard]] Entry enter(const char* className);

private:
    void leave();

    std::mutex m_mutex;
    std::thread::id m_owner;
    int m_depth = 0;
};

} // namespace SkifflinePython
