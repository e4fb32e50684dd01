// The time-outs that an HTTP or FTP object sets: connect, send and receive, in milliseconds,
// kept by the object so that every session it opens starts with them, and applied to the
// handles it holds when they change.
#pragma once

#include "inet/InternetApi.h"
#include "inet/TimeoutOptions.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Skiffline {

class ObjectTimeouts {
public:
    // The milliseconds of option (2 connect, 5 send, 6 receive); Error 12009 with source for
    // another option.
    std::int32_t get(std::int32_t option, const std::string& source) const;
    // Keeps milliseconds for option and gives it to each open handle of handles. Error 12009
    // for another option, 87 for less than 1 millisecond; both raised whatever the error
    // switch says, before anything changes.
    void set(std::int32_t option, std::int32_t milliseconds, const std::string& source,
             std::initializer_list<inet::HINTERNET> handles);
    // Gives handle (a new session) every kept value; false with the last error.
    bool applyTo(inet::HINTERNET handle) const;

private:
    inet::TimeoutOptions m_values;
};

} // namespace Skiffline
