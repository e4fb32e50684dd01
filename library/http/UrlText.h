// Small text operations on the URLs an HTTP object shows or connects to.
#pragma once

#include <cstdint>
#include <string>

namespace Skiffline {

// text with the password of every URL in it (between "scheme://user:" and "@") replaced by
// asterisks; any other text unchanged.
std::string maskUrlPassword(const std::string& text);

// Whether the authority part of url (after "scheme://") names a port of its own.
bool hasWrittenPort(const std::string& url);

// "http://host[:port]path" or "https://...", the port shown only when it is not the scheme's
// default; an IPv6 host is put in brackets.
std::string composeUrl(bool secure, const std::string& host, std::uint32_t port,
                       const std::string& pathAndExtra);

} // namespace Skiffline
