// What an HTTP or FTP object of the module holds: the library's object, its events relayed to
// Python through a listener, and the use guard of its operations.
#pragma once

#include "EventRelay.h"
#include "UseGuard.h"

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <memory>

namespace SkifflinePython {

namespace py = pybind11;

// Listener is the library's event interface of Client, made with the relay it hands events to.
template <class Client, class Listener>
class LibraryObject {
public:
    // A new library object, whose events (by name, as the relay's slots) go to the relay.
    explicit LibraryObject(std::initializer_list<const char*> events)
        : relay(events), m_client(std::make_unique<Client>())
    {
        m_client->SetEventSink(&m_listener);
    }
    // Stops the library's object (InternetStop, ignoring any error) and lets it go, with the GIL
    // released and no events sent to Python. An FTP object is closed too, unlike in C++, where
    // its destructor closes nothing: Python collects objects as a rule, not at a point that
    // the program chose.
    ~LibraryObject()
    {
        m_client->SetEventSink(nullptr);
        py::gil_scoped_release release;
        try {
            m_client->InternetStop();
        } catch (...) {
            // Nothing to tell it to: the object is being collected.
        }
        m_client.reset();
    }
    LibraryObject(const LibraryObject&) = delete;
    LibraryObject& operator=(const LibraryObject&) = delete;

    // The library's object.
    Client& client() { return *m_client; }

    EventRelay relay;
    // Shared with what the object hands out that reads its state (the listing collections).
    const std::shared_ptr<UseGuard> guard = std::make_shared<UseGuard>();

private:
    Listener m_listener{relay};
    std::unique_ptr<Client> m_client; // goes before the listener it reports to
};

} // namespace SkifflinePython
