#include "CurlGlobal.h"

#include "SessionHandle.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace Skiffline::inet {

void ensureCurlInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void applySessionProxy(CURL* easy, const SessionHandle& session)
{
    switch (session.accessType) {
    case 1: // direct: no proxy, whatever the environment says
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        break;
    case 3:
        curl_easy_setopt(easy, CURLOPT_PROXY, session.proxy ? session.proxy->c_str() : "");
        if (session.proxyBypass) {
            // libcurl parts the names at commas (and copies the text).
            std::string list = *session.proxyBypass;
            std::replace_if(list.begin(), list.end(),
                            [](char c) { return kBypassSeparators.find(c) != std::string_view::npos; },
                            ',');
            curl_easy_setopt(easy, CURLOPT_NOPROXY, list.c_str());
        }
        break;
    default:
        // Preconfigured: libcurl reads http_proxy, https_proxy and no_proxy itself.
        break;
    }
}

} // namespace Skiffline::inet
