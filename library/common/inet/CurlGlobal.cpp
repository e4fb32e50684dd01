#include "CurlGlobal.h"

#include "SessionHandle.h"

#include <mutex>

namespace Skiffline::inet {

void ensureCurlInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::uint32_t internetErrorFromCurl(CURLcode code) noexcept
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return 12006; // unrecognized scheme
    case CURLE_URL_MALFORMAT:
        return 12005; // invalid URL
    case CURLE_COULDNT_RESOLVE_HOST:
        return 12007; // name not resolved
    case CURLE_COULDNT_RESOLVE_PROXY:
        return 12165; // proxy unreachable
    case CURLE_COULDNT_CONNECT:
        return 12029; // cannot connect
    case CURLE_OPERATION_TIMEDOUT:
        return 12002; // timeout
    case CURLE_ABORTED_BY_CALLBACK:
        return 12030; // aborted
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return 12031; // reset / closed early
    case CURLE_LOGIN_DENIED:
        return 12015; // login failure
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
        return 12003; // the server refused with a reply
    case CURLE_WEIRD_SERVER_REPLY: // also CURLE_FTP_WEIRD_SERVER_REPLY
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP3:
        return 12152; // invalid server response
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_CANT_GET_HOST:
        return 12112; // no passive/active data connection
    case CURLE_PEER_FAILED_VERIFICATION:
        return 12045; // unknown CA, or a certificate that fails verification
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_USE_SSL_FAILED:
        return 12157; // security channel error
    case CURLE_SSL_CACERT_BADFILE:
        return 12045;
    case CURLE_OUT_OF_MEMORY:
        return 8; // not enough memory
    case CURLE_TOO_MANY_REDIRECTS:
        return 12156; // redirect failed
    case CURLE_FILESIZE_EXCEEDED:
        return 12152;
    default:
        return 12004; // internal error
    }
}

void applySessionProxy(CURL* easy, const SessionHandle& session)
{
    switch (session.accessType) {
    case 1: // direct: no proxy, whatever the environment says
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        break;
    case 3:
        curl_easy_setopt(easy, CURLOPT_PROXY, session.proxy ? session.proxy->c_str() : "");
        if (session.proxyBypass)
            curl_easy_setopt(easy, CURLOPT_NOPROXY, session.proxyBypass->c_str());
        break;
    default:
        // Preconfigured: libcurl reads http_proxy, https_proxy and no_proxy itself.
        break;
    }
}

} // namespace Skiffline::inet
