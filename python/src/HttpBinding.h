// The HTTP class in Python: a Skiffline::HTTP with its events relayed to Python.
#pragma once

#include "EventRelay.h"
#include "UseGuard.h"

#include <Skiffline/HTTP.h>

#include <memory>

namespace SkifflinePython {

class HttpObject {
public:
    static constexpr const char* kClassName = "HTTP";
    enum Event : std::size_t { StatusChanged, FileProgress, Redirect };

    HttpObject();
    // Stops the library's object (as its destructor does) with the GIL released and no
    // events sent to Python.
    ~HttpObject();
    HttpObject(const HttpObject&) = delete;
    HttpObject& operator=(const HttpObject&) = delete;

    // The library's object.
    Skiffline::HTTP& client() { return *m_http; }

    EventRelay relay{"StatusChanged", "FileProgress", "Redirect"};
    // Shared with what the object hands out that reads its state (the listing collections).
    const std::shared_ptr<UseGuard> guard = std::make_shared<UseGuard>();

private:
    // Hands the library's events to the relay.
    class Listener : public Skiffline::HTTPEvents {
    public:
        explicit Listener(EventRelay& relay) : m_relay(relay) {}
        void StatusChanged(const std::string& Status) override;
        void FileProgress(float Factor) override;
        void Redirect(const std::string& RequestedURL, const std::string& RedirectedURL,
                      bool& Cancel) override;

    private:
        EventRelay& m_relay;
    };

    Listener m_listener{relay};
    std::unique_ptr<Skiffline::HTTP> m_http; // goes before the listener it reports to
};

} // namespace SkifflinePython
