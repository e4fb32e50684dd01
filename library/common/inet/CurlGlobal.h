// libcurl's process-wide set-up, and a session's proxy settings on an easy handle.
#pragma once

#include <curl/curl.h>

#include <cstdint>

namespace Skiffline::inet {

// Runs curl_global_init once per process; safe from any thread.
void ensureCurlInitialized();

// The proxy settings of a session applied to an easy handle (direct, preconfigured, given).
class SessionHandle;
void applySessionProxy(CURL* easy, const SessionHandle& session);

} // namespace Skiffline::inet
