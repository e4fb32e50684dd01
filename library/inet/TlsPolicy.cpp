#include "TlsPolicy.h"

#include "ErrorCodes.h"

#include <cstdlib>

namespace Skiffline::inet {

namespace {

// OpenSSL's X509 verification results that have an Internet code of their own (the numbers of
// CURLINFO_SSL_VERIFYRESULT under libcurl's OpenSSL backend, the library's; see TlsPolicy.h).
std::uint32_t errorOfVerifyResult(long result)
{
    switch (result) {
    case 0:  // chain fine: libcurl's own host-name check refused the certificate
    case 1:  // libcurl's "not verified yet": its host-name check runs before the chain's result
    case 62: // X509_V_ERR_HOSTNAME_MISMATCH
    case 64: // X509_V_ERR_IP_ADDRESS_MISMATCH
        return kCertNameInvalid;
    case 9:  // X509_V_ERR_CERT_NOT_YET_VALID
    case 10: // X509_V_ERR_CERT_HAS_EXPIRED
        return kCertDateInvalid;
    case 2:  // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
    case 18: // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
    case 19: // X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
    case 20: // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
    case 21: // X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE
        return kInvalidCa;
    default:
        return kSecurityChannelError;
    }
}

} // namespace

void applyTlsPolicy(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl's built-in bundle path would otherwise hide OpenSSL's own variables.
    if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
        curl_easy_setopt(easy, CURLOPT_CAINFO, file);
    if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir)
        curl_easy_setopt(easy, CURLOPT_CAPATH, dir);
}

std::uint32_t certificateError(CURL* easy)
{
    long verify = 0;
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
    return errorOfVerifyResult(verify);
}

} // namespace Skiffline::inet
