// Small text operations on the URLs an HTTP object shows or connects to.
#pragma once

#include <cstdint>
#include <string>

namespace Skiffline {

// text with the password of every URL in it replaced by asterisks: whatever stands between
// the first ":" and the last "@" of an authority, after "scheme://" or at the start of a text
// without a scheme, even with a "/" or "?" in it that was not escaped. A "host:port" followed
// by a path stays as it is; so does any other text.
std::string maskUrlPassword(const std::string& text);

// What follows the authority of url (after "scheme://"), as written: the path and the extra
// information with their escapes kept, the target that the request line carries. Empty
// without a "scheme://".
std::string writtenTarget(const std::string& url);

// "http://host[:port]path" or "https://...", the port shown only when it is not the scheme's
// default; an IPv6 host is put in brackets.
std::string composeUrl(bool secure, const std::string& host, std::uint32_t port,
                       const std::string& pathAndExtra);

} // namespace Skiffline
