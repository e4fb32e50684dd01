// The URL schemes the layer knows, one row each: what a URL of the scheme needs, the number the
// crack gives it, its default port, and the session a connection to it makes. The crack, the
// FTP class's Connect, the choice of a connection's session and every default port read it.
#pragma once

#include <Skiffline/Constants.h>

#include <cstdint>
#include <string_view>

namespace Skiffline::inet {

// The session a connection of the scheme makes; None for a scheme that is only cracked.
enum class SessionKind : std::uint8_t {
    None,
    Http,        // HTTP or HTTPS requests (the secure flag of a request picks TLS)
    FtpCommands, // FTP's commands on a control connection
    Sftp,        // SFTP over SSH
};

// What carries a connection of the scheme.
enum class Transport : std::uint8_t {
    Clear,
    ExplicitTls, // FTP: AUTH TLS on the control connection, required; PROT P on every data one
    ImplicitTls, // TLS from the first byte of every connection
    Ssh,
};

struct Scheme {
    std::string_view name;     // lower case, as written before "://"
    sklInternetSchemes number; // as the crack gives it; SKL_INTERNET_SCHEME_UNKNOWN for none
    std::uint16_t defaultPort; // 0: none
    bool needsAuthority;       // the URL must go on with "//" after the scheme
    SessionKind session;
    Transport transport;
    bool proxyMayCarry;        // false for FTP: its control connection's state would not
                               // survive a proxy; false for a scheme without a session
};

// The row of a scheme name (compared without regard to letter case); null for an unknown one.
const Scheme* findScheme(std::string_view name);

// The rows the classes name directly: http's (https's when secure), and ftp's.
const Scheme& httpScheme(bool secure);
const Scheme& ftpScheme();

// The row of the scheme that url starts with, "://" included; null when it starts with none.
const Scheme* leadingScheme(std::string_view url);

} // namespace Skiffline::inet
