// Where an object's events go in Python: to the callable set for the event (the property of the
// event's name, h.FileProgress = ...) or, for an event without one, to the method of that name
// of the object given to SetEventSink.
#pragma once

#include "SignalCheck.h"
#include "Text.h"

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace SkifflinePython {

namespace py = pybind11;

class EventRelay {
public:
    // The events by name; a slot is an index into them.
    explicit EventRelay(std::initializer_list<const char*> events);
    ~EventRelay();
    EventRelay(const EventRelay&) = delete;
    EventRelay& operator=(const EventRelay&) = delete;

    // The callable of an event; None when none is set. GIL held.
    py::object handler(std::size_t slot) const;
    // Sets it (None: removes it); raises TypeError for what cannot be called. GIL held.
    void setHandler(std::size_t slot, py::object callable);
    // The sink object; None for none. GIL held.
    py::object sink() const;
    void setSink(py::object sink);

    // Raises an event from inside an operation that runs with the GIL released. With a handler
    // or a sink to ask, it takes the GIL, lets a pending signal (Ctrl+C) raise first, then calls
    // the event's handler, if any, and gives its result to answer (with the GIL held). With
    // neither it takes the GIL only when SignalCheck says so, to let a pending signal raise, so
    // that a transfer does not wait for the GIL at every chunk. What it raises leaves as
    // py::error_already_set through the library, which lets a listener's exception pass, and
    // reaches the caller of the operation as the same Python exception.
    template <class Answer, class... Args>
    void ask(std::size_t slot, Answer&& answer, const Args&... args);
    // The same for an event without an answer.
    template <class... Args>
    void notify(std::size_t slot, const Args&... args)
    {
        ask(slot, [](const py::object&) {}, args...);
    }

    // For the garbage collector: handlers and sink may refer back to the object.
    int traverse(visitproc visit, void* arg) const;
    void clear();

private:
    // Whether the event has a handler or the object a sink. No GIL needed.
    bool listened(std::size_t slot) const
    {
        return (m_listened.load(std::memory_order_relaxed) & (std::uint32_t{1} << slot)) != 0 ||
               m_hasSink.load(std::memory_order_relaxed);
    }
    // The handler, else the sink's method; an empty object when neither is there.
    py::object target(std::size_t slot) const;

    std::vector<const char*> m_names;
    std::vector<PyObject*> m_handlers; // owned references, or null
    PyObject* m_sink = nullptr;        // an owned reference, or null
    // What the GIL-free check of listened() reads: a bit per slot with a handler, and the sink.
    std::atomic<std::uint32_t> m_listened{0};
    std::atomic<bool> m_hasSink{false};
};

template <class Answer, class... Args>
void EventRelay::ask(std::size_t slot, Answer&& answer, const Args&... args)
{
    if (!listened(slot)) {
        if (SignalCheck::due()) {
            py::gil_scoped_acquire gil;
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
        }
        return;
    }
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0)
        throw py::error_already_set();
    const py::object callable = target(slot);
    if (!callable)
        return;
    const py::object result = callable(args...);
    answer(result);
}

} // namespace SkifflinePython
