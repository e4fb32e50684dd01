// Factories of the connection handles, one per service; each returns null with the last
// error set when the connection cannot be made.
#pragma once

#include "Handle.h"
#include "SessionHandle.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Skiffline::inet {

// Records the server of an HTTP connection; nothing goes on the wire until a request is sent.
// port 0 means 80 (443 for a request opened with the secure flag).
std::shared_ptr<Handle> openHttpConnection(const SessionHandle& session, std::string_view server,
                                           std::uint16_t port, const char* userName,
                                           const char* password, std::uint32_t flags);

// Opens an FTP control connection and logs in. port 0 means 21.
std::shared_ptr<Handle> openFtpConnection(const SessionHandle& session, std::string_view server,
                                          std::uint16_t port, const char* userName,
                                          const char* password, std::uint32_t flags);

} // namespace Skiffline::inet
