// Where an HTTP request goes: scheme, host, port and request target, as the layer puts them on
// the wire. Builds the URL handed to the engine and resolves a redirect's Location against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Skiffline::inet {

class HttpLocation {
public:
    bool secure = false;      // https when true, else http
    std::string host;         // name or address; an IPv6 address without brackets
    std::uint16_t port = 80;
    std::string target;       // path plus query, starting with "/", safe for the wire

    // A location for an object name as the caller gave it. Bytes that may not appear in a
    // request line (controls, space, DEL, non-ASCII) are percent-encoded, so that no text of
    // the caller can split the request.
    static HttpLocation forObject(bool secure, std::string host, std::uint16_t port,
                                  std::string_view objectName);

    // The URL for the engine, e.g. "https://[::1]:8443/a?b".
    std::string url() const;
    // "host" or "host:port" when the port is not the scheme's default.
    std::string authority() const;
    // Same scheme, host (ignoring case) and port.
    bool sameOrigin(const HttpLocation& other) const;

    // A Location header resolved against this location; nothing when it is malformed or
    // names a scheme other than http and https.
    std::optional<HttpLocation> resolve(std::string_view locationHeader) const;

    // Percent-encodes controls, space, DEL and bytes from 0x80 up; leaves everything else.
    static std::string encodeUnsafe(std::string_view text);
};

} // namespace Skiffline::inet
