// libcurl's process-wide set-up and the translation of its results into Internet codes.
#pragma once

#include <curl/curl.h>

#include <cstdint>

namespace Skiffline::inet {

// Runs curl_global_init once per process; safe from any thread.
void ensureCurlInitialized();

// The Internet code (12001-12175) for a libcurl result; 0 for CURLE_OK.
std::uint32_t internetErrorFromCurl(CURLcode code) noexcept;

// The proxy settings of a session applied to an easy handle (direct, preconfigured, given).
class SessionHandle;
void applySessionProxy(CURL* easy, const SessionHandle& session);

} // namespace Skiffline::inet
