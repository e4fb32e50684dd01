#include "UrlText.h"

namespace Skiffline {

namespace {

constexpr const char* kMask = "****";

struct Authority {
    std::size_t begin = std::string::npos; // first character after "://"
    std::size_t end = std::string::npos;   // the "/", "?" or "#" that ends it, or the length
};

Authority findAuthority(const std::string& url)
{
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return {};
    Authority authority;
    authority.begin = schemeEnd + 3;
    authority.end = url.find_first_of("/?#", authority.begin);
    if (authority.end == std::string::npos)
        authority.end = url.size();
    return authority;
}

// The position of the "@" that ends the user information, or npos.
std::size_t userInfoEnd(const std::string& url, const Authority& authority)
{
    if (authority.begin == std::string::npos || authority.end == authority.begin)
        return std::string::npos;
    const auto at = url.rfind('@', authority.end - 1);
    return at != std::string::npos && at >= authority.begin ? at : std::string::npos;
}

} // namespace

std::string maskUrlPassword(const std::string& url)
{
    const auto authority = findAuthority(url);
    const auto at = userInfoEnd(url, authority);
    if (at == std::string::npos)
        return url;
    const auto colon = url.find(':', authority.begin);
    if (colon == std::string::npos || colon >= at || colon + 1 == at)
        return url;
    return url.substr(0, colon + 1) + kMask + url.substr(at);
}

bool hasWrittenPort(const std::string& url)
{
    const auto authority = findAuthority(url);
    if (authority.begin == std::string::npos)
        return false;
    const auto at = userInfoEnd(url, authority);
    auto hostBegin = at == std::string::npos ? authority.begin : at + 1;
    if (hostBegin < authority.end && url[hostBegin] == '[') {
        const auto close = url.find(']', hostBegin);
        if (close == std::string::npos || close >= authority.end)
            return false;
        hostBegin = close;
    }
    const auto colon = url.find(':', hostBegin);
    return colon != std::string::npos && colon + 1 < authority.end;
}

std::string composeUrl(bool secure, const std::string& host, std::uint32_t port,
                       const std::string& pathAndExtra)
{
    std::string url = secure ? "https://" : "http://";
    url += host.find(':') == std::string::npos ? host : "[" + host + "]";
    if (port != 0 && port != (secure ? 443u : 80u))
        url += ":" + std::to_string(port);
    url += pathAndExtra;
    return url;
}

} // namespace Skiffline
