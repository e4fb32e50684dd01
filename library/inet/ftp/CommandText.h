// The one check of a text that goes into a command on an FTP control connection (a path, a
// name, a user name or password), for the FTP class, the layer's entry points and a directory
// a session remembers alike.
#pragma once

#include <string_view>

namespace Skiffline::inet {

// Whether text can stand in one command: a NUL would cut it short, naming something else; a
// CR or LF would end the command early and smuggle in one of the text's own; the byte 0xFF
// (in no UTF-8 text) starts a Telnet command (an interrupt, a data mark).
constexpr bool sendableInCommand(std::string_view text) noexcept
{
    return text.find_first_of(std::string_view("\r\n\0\xFF", 4)) == std::string_view::npos;
}

} // namespace Skiffline::inet
