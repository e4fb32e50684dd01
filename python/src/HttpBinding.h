// The HTTP class in Python: a Skiffline::HTTP with its events relayed to Python.
#pragma once

#include "EventRelay.h"
#include "LibraryObject.h"

#include <Skiffline/HTTP.h>

namespace SkifflinePython {

// Hands the library's HTTP events to the relay.
class HttpListener : public Skiffline::HTTPEvents {
public:
    explicit HttpListener(EventRelay& relay) : m_relay(relay) {}
    void StatusChanged(const std::string& Status) override;
    void FileProgress(float Factor) override;
    void Redirect(const std::string& RequestedURL, const std::string& RedirectedURL,
                  bool& Cancel) override;

private:
    EventRelay& m_relay;
};

class HttpObject : public LibraryObject<Skiffline::HTTP, HttpListener> {
public:
    static constexpr const char* kClassName = "HTTP";
    enum Event : std::size_t { StatusChanged, FileProgress, Redirect };

    HttpObject() : LibraryObject({"StatusChanged", "FileProgress", "Redirect"}) {}
};

} // namespace SkifflinePython
