// Factories of the connection handles, one per service; each returns null with the last
// error set when the connection cannot be made.
#pragma once

#include "Handle.h"
#include "SessionHandle.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Skiffline::inet {

struct Scheme;

// Records the server of an HTTP connection; nothing goes on the wire until a request is sent.
// port 0 means the http scheme's default port (https's for a request opened with the secure
// flag). The connection flags mean nothing to HTTP: a request's own flags say how it goes.
std::shared_ptr<Handle> openHttpConnection(const SessionHandle& session, std::string_view server,
                                           std::uint16_t port, const char* userName,
                                           const char* password);

// Opens the control connection of an FTP or SFTP scheme and logs in. port 0 means the
// scheme's default port. flags: kFlagPassive for passive FTP data connections.
std::shared_ptr<Handle> openFileConnection(const SessionHandle& session, const Scheme& scheme,
                                          std::string_view server, std::uint16_t port,
                                          const char* userName, const char* password,
                                          std::uint32_t flags);

} // namespace Skiffline::inet
