// Whether an FTP data connection comes from the server: the peer of a connection accepted for
// an active transfer must be the control connection's, or anybody who reached the port first
// could feed or read the transfer.
#pragma once

#include <curl/curl.h>

namespace Skiffline::inet {

// Whether the peer of socket is the host that easy's control connection reached.
bool dataPeerIsServer(CURL* easy, curl_socket_t socket);

} // namespace Skiffline::inet
