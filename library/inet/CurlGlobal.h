// libcurl's process-wide set-up, which the layer runs before it makes an easy, multi or share
// handle, and a session's proxy settings on an HTTP request's easy handle.
#pragma once

#include <curl/curl.h>

#include <cstdint>

namespace Skiffline::inet {

// Runs curl_global_init once per process; safe from any thread.
void ensureCurlInitialized();

// The proxy settings of a session applied to an HTTP request's easy handle (direct,
// preconfigured, given). FTP and SFTP never go through a proxy: their sessions tell libcurl
// so, and under a given proxy their connection is refused (12033) unless the bypass list
// names the server.
class SessionHandle;
void applySessionProxy(CURL* easy, const SessionHandle& session);

} // namespace Skiffline::inet
