#include "UrlText.h"

#include "inet/Schemes.h"
#include "inet/UrlBuilder.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace Skiffline {

namespace {

constexpr std::string_view kMask = "****";

struct Authority {
    std::size_t begin = std::string::npos; // first character after "://"
    std::size_t end = std::string::npos;   // the "/", "?" or "#" that ends it, or the length
};

// The authority of the first "scheme://".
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

bool isSchemeCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Where the scheme before the "://" at separator begins.
std::size_t schemeBegin(const std::string& text, std::size_t separator)
{
    while (separator > 0 && isSchemeCharacter(text[separator - 1]))
        --separator;
    return separator;
}

// Whether text[begin, end) could be a user name (an e-mail address among them): no blank,
// control or delimiter of a path, query or fragment in it.
bool couldBeUserName(const std::string& text, std::size_t begin, std::size_t end)
{
    return std::none_of(text.begin() + static_cast<std::ptrdiff_t>(begin),
                        text.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
                            return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F ||
                                   std::string_view("/?#").find(c) != std::string_view::npos;
                        });
}

// The password of the authority that starts at begin and can reach as far as end (where the
// next URL begins): from its first ":" to the last "@" of the user information, empty when it
// has none. A password may hold a "/" or "?" that was not escaped; "host:port/..." is read as
// a port all the same.
std::pair<std::size_t, std::size_t> passwordIn(const std::string& text, std::size_t begin,
                                               std::size_t end)
{
    const auto colon = text.find(':', begin);
    if (colon >= end || !couldBeUserName(text, begin, colon))
        return {};
    const auto delimiter = std::min(text.find_first_of("/?#", colon), end);
    auto at = text.rfind('@', delimiter - 1);
    if (at == std::string::npos || at <= colon) {
        const auto port = std::string_view(text).substr(colon + 1, delimiter - colon - 1);
        if (std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        at = text.rfind('@', end - 1);
        if (at == std::string::npos || at <= colon)
            return {};
    }
    return {colon + 1, at};
}

} // namespace

std::string maskUrlPassword(const std::string& text)
{
    // An authority follows each "://"; one stands at the start too when the text does not
    // begin with a scheme (a URL that Connect was given without one). Each reaches as far as
    // the scheme of the next.
    std::vector<std::size_t> separators;
    for (auto at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3))
        separators.push_back(at);
    std::vector<std::pair<std::size_t, std::size_t>> authorities;
    const auto firstEnd = separators.empty() ? text.size() : schemeBegin(text, separators[0]);
    const bool beginsWithScheme = !separators.empty() && firstEnd == 0 && separators[0] > 0 &&
                                  std::isalpha(static_cast<unsigned char>(text[0]));
    if (!beginsWithScheme)
        authorities.emplace_back(0, firstEnd);
    for (std::size_t i = 0; i < separators.size(); ++i)
        authorities.emplace_back(separators[i] + 3, i + 1 < separators.size()
                                                        ? schemeBegin(text, separators[i + 1])
                                                        : text.size());
    // From the last to the first, so that a replacement moves none still to come.
    std::string masked = text;
    for (auto authority = authorities.rbegin(); authority != authorities.rend(); ++authority) {
        const auto [begin, end] = passwordIn(text, authority->first, authority->second);
        if (begin < end)
            masked.replace(begin, end - begin, kMask);
    }
    return masked;
}

std::string writtenTarget(const std::string& url)
{
    const auto authority = findAuthority(url);
    return authority.begin == std::string::npos ? std::string() : url.substr(authority.end);
}

std::string composeUrl(bool secure, const std::string& host, std::uint32_t port,
                       const std::string& pathAndExtra)
{
    const inet::Scheme& scheme = inet::httpScheme(secure);
    return inet::url::compose(scheme.name, host, port, scheme.defaultPort, pathAndExtra);
}

} // namespace Skiffline
