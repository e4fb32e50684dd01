// The TLS policy of every transport over TLS (HTTPS, and FTP with explicit or implicit TLS;
// SFTP checks SSH host keys instead): the peer's certificate and host name are always
// verified, against the system's store or OpenSSL's own SSL_CERT_FILE / SSL_CERT_DIR when they
// are set, and a refused certificate gets an Internet code of its own.
#pragma once

#include <curl/curl.h>

#include <cstdint>

namespace Skiffline::inet {

// Sets the verification options and the trusted authorities on an easy handle.
void applyTlsPolicy(CURL* easy);

// The code of a certificate that failed verification (CURLE_PEER_FAILED_VERIFICATION on
// easy): 12038 wrong name, 12037 expired or not yet valid, 12045 unknown authority, else 12157.
// It reads OpenSSL's verification result, which libcurl reports with its OpenSSL backend only:
// the one the library is built with (Debian's libcurl4-openssl-dev), as the TLS tests of HTTP
// and FTP check. Under another backend libcurl reports other numbers, which this would misread.
std::uint32_t certificateError(CURL* easy);

} // namespace Skiffline::inet
