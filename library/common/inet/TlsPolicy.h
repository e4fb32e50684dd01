// The TLS policy of every secure transport (HTTPS now, FTP over TLS next): the peer's
// certificate and host name are always verified, against the system's store or OpenSSL's own
// SSL_CERT_FILE / SSL_CERT_DIR when they are set, and a refused certificate gets an Internet
// code of its own.
#pragma once

#include <curl/curl.h>

#include <cstdint>

namespace Skiffline::inet {

// Sets the verification options and the trusted authorities on an easy handle.
void applyTlsPolicy(CURL* easy);

// The code of a certificate that failed verification (CURLE_PEER_FAILED_VERIFICATION on
// easy): 12038 wrong name, 12037 expired or not yet valid, 12045 unknown authority, else 12157.
std::uint32_t certificateError(CURL* easy);

} // namespace Skiffline::inet
