/*
 * Builds URL text by concatenation: compose brackets the host itself but copies scheme and target
 * unchanged, so the target must bring its own leading slash and escapes.
 */
#include "UrlBuilder.h"

namespace Skiffline::inet::url {

std::string bracketed(std::string_view host)
{
    // Any colon counts as IPv6, so the host must come without a port: "a:80" would give "[a:80]".
    if (host.find(':') != std::string_view::npos && !host.starts_with('['))
        return "[" + std::string(host) + "]";
    return std::string(host);
}

std::string unbracketed(std::string_view host)
{
    // "[]" has nothing inside and stays as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return std::string(host.substr(1, host.size() - 2));
    return std::string(host);
}

void appendEscape(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    // 0x2F gives the digits 2 and 15, written %2F.
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

std::string compose(std::string_view scheme, std::string_view host, std::uint32_t port,
                    std::uint32_t defaultPort, std::string_view target)
{
    std::string text(scheme);
    text += "://";
    text += bracketed(host);
    if (port != 0 && port != defaultPort)
        text += ":" + std::to_string(port);
    text += target;
    return text;
}

} // namespace Skiffline::inet::url
