// The FTP class in Python: a Skiffline::FTP with its events relayed to Python.
#pragma once

#include "EventRelay.h"
#include "UseGuard.h"

#include <Skiffline/FTP.h>

#include <memory>

namespace SkifflinePython {

class FtpObject {
public:
    static constexpr const char* kClassName = "FTP";
    enum Event : std::size_t { FileProgress };

    FtpObject();
    // Like the library's object, closes nothing: InternetStop or Disconnect (or the end of a
    // with-statement) releases the session and connection.
    ~FtpObject();
    FtpObject(const FtpObject&) = delete;
    FtpObject& operator=(const FtpObject&) = delete;

    // The library's object.
    Skiffline::FTP& client() { return *m_ftp; }

    EventRelay relay{"FileProgress"};
    // Shared with what the object hands out that reads its state (the listing collections).
    const std::shared_ptr<UseGuard> guard = std::make_shared<UseGuard>();

private:
    // Hands the library's events to the relay.
    class Listener : public Skiffline::FTPEvents {
    public:
        explicit Listener(EventRelay& relay) : m_relay(relay) {}
        void FileProgress(float Factor) override;

    private:
        EventRelay& m_relay;
    };

    Listener m_listener{relay};
    std::unique_ptr<Skiffline::FTP> m_ftp; // goes before the listener it reports to
};

} // namespace SkifflinePython
