/*
 * Keeps one optional callable per event and one sink object, and picks which of them receives an
 * event. References are held as raw pointers so that the garbage collector can visit and clear
 * them.
 */
#include "EventRelay.h"

#include <utility>

namespace SkifflinePython {

EventRelay::EventRelay(std::initializer_list<const char*> events)
    : m_names(events), m_handlers(events.size(), nullptr)
{
}

EventRelay::~EventRelay()
{
    clear();
}

py::object EventRelay::handler(std::size_t slot) const
{
    return m_handlers.at(slot) ? py::reinterpret_borrow<py::object>(m_handlers[slot]) : py::none();
}

void EventRelay::setHandler(std::size_t slot, py::object callable)
{
    if (!callable.is_none() && !PyCallable_Check(callable.ptr()))
        throw py::type_error(std::string(m_names.at(slot)) + " must be callable or None");
    // The slot gets its new value before the old reference is dropped, because dropping it can run
    // Python code that comes back to this relay.
    PyObject* old = std::exchange(m_handlers.at(slot), callable.is_none() ? nullptr : callable.release().ptr());
    Py_XDECREF(old);
}

py::object EventRelay::sink() const
{
    return m_sink ? py::reinterpret_borrow<py::object>(m_sink) : py::none();
}

void EventRelay::setSink(py::object sink)
{
    PyObject* old = std::exchange(m_sink, sink.is_none() ? nullptr : sink.release().ptr());
    Py_XDECREF(old);
}

py::object EventRelay::target(std::size_t slot) const
{
    if (m_handlers[slot])
        return py::reinterpret_borrow<py::object>(m_handlers[slot]);
    if (m_sink) {
        // A failed attribute lookup counts as no method, so a sink may implement just some events.
        py::object method = py::getattr(py::handle(m_sink), m_names[slot], py::none());
        if (!method.is_none())
            return method;
    }
    return {};
}

// Lets Python free cycles such as h.FileProgress = h.some_method.
int EventRelay::traverse(visitproc visit, void* arg) const
{
    for (PyObject* handler : m_handlers)
        Py_VISIT(handler);
    Py_VISIT(m_sink);
    return 0;
}

void EventRelay::clear()
{
    for (PyObject*& handler : m_handlers)
        Py_CLEAR(handler);
    Py_CLEAR(m_sink);
}

} // namespace SkifflinePython
