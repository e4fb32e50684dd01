// The FTP class in Python: a Skiffline::FTP with its events relayed to Python. Like the
// library's object it closes nothing when it goes: InternetStop or Disconnect (or the end of a
// with-statement) releases the session and connection.
#pragma once

#include "EventRelay.h"
#include "LibraryObject.h"

#include <Skiffline/FTP.h>

namespace SkifflinePython {

// Hands the library's FTP events to the relay.
class FtpListener : public Skiffline::FTPEvents {
public:
    explicit FtpListener(EventRelay& relay) : m_relay(relay) {}
    void FileProgress(float Factor) override;

private:
    EventRelay& m_relay;
};

class FtpObject : public LibraryObject<Skiffline::FTP, FtpListener> {
public:
    static constexpr const char* kClassName = "FTP";
    enum Event : std::size_t { FileProgress };

    FtpObject() : LibraryObject({"FileProgress"}) {}
};

} // namespace SkifflinePython
