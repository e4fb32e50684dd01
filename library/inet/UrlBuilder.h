// The pieces URLs are written with: hosts in URL form, %XX escapes, and the URL of a scheme,
// host, port and target (compose), by which the FTP and SFTP sessions write their base URLs
// and the HTTP class a request's URL (for its Redirect event and its validators). Two places
// put URLs together themselves from these pieces: HttpLocation, which hands libcurl each
// hop's URL with its port always written, and the canonicalisation in UrlCrack.cpp, which
// writes a caller's URL again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Skiffline::inet::url {

// An IPv6 address in brackets, as a URL writes it; any other host as it is.
std::string bracketed(std::string_view host);
// A host as the layer keeps it: an IPv6 address without its brackets.
std::string unbracketed(std::string_view host);

// Appends byte as a %XX escape (upper-case hex digits).
void appendEscape(std::string& out, unsigned char byte);
// text with every byte for which escape(byte) holds written as %XX.
template <class Predicate>
std::string escaped(std::string_view text, Predicate escape)
{
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        if (escape(c))
            appendEscape(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}
// What may not stand in a request line as it is: controls, the space and non-ASCII bytes.
constexpr bool unsafeOnTheWire(unsigned char c) noexcept
{
    return c <= 0x20 || c >= 0x7F;
}
// Everything but the unreserved characters and "/": a path handed over as data.
constexpr bool notUnreservedOrSlash(unsigned char c) noexcept
{
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                       c == '/';
    return !plain;
}

// "scheme://host[:port]target": the port is written unless it is 0 or defaultPort.
std::string compose(std::string_view scheme, std::string_view host, std::uint32_t port,
                    std::uint32_t defaultPort, std::string_view target);

} // namespace Skiffline::inet::url
