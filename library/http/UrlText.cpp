#include "UrlText.h"

namespace Skiffline {

namespace {

constexpr const char* kMask = "****";

struct Authority {
    std::size_t begin = std::string::npos; // first character after "://"
    std::size_t end = std::string::npos;   // the "/", "?" or "#" that ends it, or the length
};

// The authority of the first "scheme://" at or after from.
Authority findAuthority(const std::string& url, std::size_t from)
{
    const auto schemeEnd = url.find("://", from);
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
    std::string masked = url;
    for (auto authority = findAuthority(masked, 0); authority.begin != std::string::npos;
         authority = findAuthority(masked, authority.end)) {
        const auto at = userInfoEnd(masked, authority);
        if (at == std::string::npos)
            continue;
        const auto colon = masked.find(':', authority.begin);
        if (colon == std::string::npos || colon >= at || colon + 1 == at)
            continue;
        masked.replace(colon + 1, at - colon - 1, kMask);
        authority.end = colon + 1 + std::char_traits<char>::length(kMask);
    }
    return masked;
}

bool hasWrittenPort(const std::string& url)
{
    const auto authority = findAuthority(url, 0);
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
