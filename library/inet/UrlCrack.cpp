// URL cracking and canonicalisation. Both read a URL's bytes as written (UTF-8 passes through
// untouched) with one reading of its syntax:
//     [scheme ":"] ["//" authority] path ["?" query] ["#" fragment]
//     authority = [user [":" password] "@"] host [":" port]
// A URL with a raw control character, an escaped NUL (%00) where escapes are decoded, an
// escaped control in the user name or password, a '%' that does not start a two-digit hex
// escape, a malformed host (which takes no escape at all), or a port outside 0 to 65535 is
// refused with 12005; a crack without a known scheme (a row of Schemes.h) fails with 12006.
// Deliberately, other escaped controls (%0A, %09, ...) are taken in the path and the extra
// information and come back decoded: the HTTP layer encodes every control again for the wire,
// so refusing them would protect nothing. A canonical URL never holds a control raw.
// Deliberately, too, the parts have no length limits of their own (not sklMaxLengths' 256 for a
// host, 128 for a user name or password): only the caller's buffers bound them (122), and a
// host name that no resolver takes fails when the connection is made, with that error.
#include "AsciiText.h"
#include "ErrorCodes.h"
#include "InternetApi.h"
#include "LastError.h"
#include "Schemes.h"
#include "UrlBuilder.h"

#include <Skiffline/Constants.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace Skiffline::inet {

namespace {

constexpr std::uint32_t kOk = 0;

constexpr std::uint32_t flag(sklICUFlags member)
{
    return static_cast<std::uint32_t>(member);
}
constexpr std::uint32_t kIcuAll = flag(SKL_ICU_ESCAPE) | flag(SKL_ICU_USERNAME) |
                                  flag(SKL_ICU_NO_ENCODE) | flag(SKL_ICU_DECODE) |
                                  flag(SKL_ICU_NO_META) | flag(SKL_ICU_ENCODE_SPACES_ONLY) |
                                  flag(SKL_ICU_BROWSER_MODE);

constexpr std::uint32_t kComponentsSize = 60;

constexpr std::size_t kMaxPortDigits = SKL_INTERNET_MAX_PORT_NUMBER_LENGTH;
constexpr std::uint32_t kMaxPort = SKL_INTERNET_MAX_PORT_NUMBER_VALUE;

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    c = ascii::lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), isControl);
}

// --- Percent escapes ---------------------------------------------------------------------------

// True when every '%' starts an escape of two hex digits.
bool escapesWellFormed(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)
            return false;
        i += 2;
    }
    return true;
}

enum class Controls {
    Refused, // an escape may not decode to any control character
    Taken,   // only an escape of NUL is refused
};

// The text with its escapes decoded; none when an escape is broken or decodes to a control
// character that controls refuses.
std::optional<std::string> percentDecoded(std::string_view text, Controls controls)
{
    if (!escapesWellFormed(text))
        return std::nullopt;
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            result += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    if (result.find('\0') != std::string::npos ||
        (controls == Controls::Refused && hasControl(result)))
        return std::nullopt;
    return result;
}

enum class Encoding {
    Full,       // every unsafe character and non-ASCII byte becomes %XX
    SpacesOnly, // only spaces become %20
    None,       // nothing is encoded
};

bool isUnsafe(char c, bool literalPercent)
{
    if (static_cast<unsigned char>(c) >= 0x80)
        return true;
    if (c == '%')
        return literalPercent;
    return std::string_view(" \"<>\\^`{|}[]").find(c) != std::string_view::npos;
}

// Appends text to out with the characters that encoding asks for turned into %XX escapes; a
// control character (one that an escape decoded to) is always escaped again.
// literalPercent: a '%' in text is a character of its own, not the start of an escape.
void appendEncoded(std::string& out, std::string_view text, Encoding encoding,
                   bool literalPercent)
{
    for (const char c : text) {
        const bool encode = isControl(c) ||
                            (encoding == Encoding::Full && isUnsafe(c, literalPercent)) ||
                            (encoding == Encoding::SpacesOnly && c == ' ');
        if (!encode) {
            out += c;
            continue;
        }
        url::appendEscape(out, static_cast<unsigned char>(c));
    }
}

// --- Syntax ----------------------------------------------------------------------------------

struct UrlPieces {
    std::string_view scheme; // empty: the text has none (a relative reference)
    bool hasAuthority = false;
    std::string_view authority;
    std::string_view path;
    std::string_view extra; // from the first '?' or '#' on, that character included
};

bool isSchemeName(std::string_view text)
{
    if (text.empty() || !isAlpha(text.front()))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

UrlPieces splitUrl(std::string_view url)
{
    UrlPieces pieces;
    std::string_view rest = url;
    const std::size_t colon = url.find_first_of(":/?#");
    if (colon != std::string_view::npos && url[colon] == ':' &&
        isSchemeName(url.substr(0, colon))) {
        pieces.scheme = url.substr(0, colon);
        rest = url.substr(colon + 1);
    }
    if (rest.starts_with("//")) {
        const std::size_t end = std::min(rest.find_first_of("/?#", 2), rest.size());
        pieces.hasAuthority = true;
        pieces.authority = rest.substr(2, end - 2);
        rest = rest.substr(end);
    }
    const std::size_t extra = std::min(rest.find_first_of("?#"), rest.size());
    pieces.path = rest.substr(0, extra);
    pieces.extra = rest.substr(extra);
    return pieces;
}

struct Authority {
    bool hasUserInfo = false;
    std::string_view userInfo; // before the last '@'
    std::string_view userName;
    std::string_view password;
    std::string_view host;     // as written: an IPv6 literal with its brackets
    std::string_view portPart; // ":" and the digits as written, or empty
    std::optional<std::uint32_t> port; // none when absent or empty
};

bool isHostCharacter(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isIpv6Character(char c)
{
    return hexValue(c) >= 0 || c == ':' || c == '.';
}

std::uint32_t parsePort(std::string_view portPart, Authority& authority)
{
    if (portPart.empty())
        return kOk;
    if (portPart.front() != ':')
        return kInvalidUrl;
    const std::string_view digits = portPart.substr(1);
    if (digits.size() > kMaxPortDigits || !std::all_of(digits.begin(), digits.end(), isDigit))
        return kInvalidUrl;
    if (digits.empty())
        return kOk;
    std::uint32_t value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > kMaxPort)
        return kInvalidUrl;
    authority.port = value;
    return kOk;
}

std::uint32_t parseAuthority(std::string_view text, Authority& authority)
{
    const std::size_t at = text.rfind('@');
    if (at != std::string_view::npos) {
        authority.hasUserInfo = true;
        authority.userInfo = text.substr(0, at);
        const std::size_t colon = authority.userInfo.find(':');
        authority.userName = authority.userInfo.substr(0, colon);
        if (colon != std::string_view::npos)
            authority.password = authority.userInfo.substr(colon + 1);
        text = text.substr(at + 1);
    }
    std::size_t hostEnd = 0;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1)
            return kInvalidUrl;
        const std::string_view inner = text.substr(1, close - 1);
        if (!std::all_of(inner.begin(), inner.end(), isIpv6Character))
            return kInvalidUrl;
        hostEnd = close + 1;
    } else {
        hostEnd = std::min(text.find(':'), text.size());
        const std::string_view name = text.substr(0, hostEnd);
        if (!std::all_of(name.begin(), name.end(), isHostCharacter))
            return kInvalidUrl;
    }
    authority.host = text.substr(0, hostEnd);
    authority.portPart = text.substr(hostEnd);
    return parsePort(authority.portPart, authority);
}

// --- Cracking --------------------------------------------------------------------------------

struct CrackedUrl {
    std::string scheme;
    std::int32_t schemeNumber = -1;
    std::string hostName;
    std::uint32_t port = 0;
    bool portWritten = false;
    std::string userName;
    std::string password;
    std::string urlPath;
    std::string extraInfo;
};

// The component as returned: decoded when asked, none when that fails.
std::optional<std::string> component(std::string_view text, bool decode, Controls controls)
{
    if (decode)
        return percentDecoded(text, controls);
    return std::string(text);
}

std::uint32_t crack(std::string_view url, bool decode, CrackedUrl& cracked)
{
    if (hasControl(url))
        return kInvalidUrl;
    const UrlPieces pieces = splitUrl(url);
    const Scheme* scheme = findScheme(pieces.scheme);
    if (scheme == nullptr)
        return kUnrecognizedScheme;
    if (scheme->needsAuthority && !pieces.hasAuthority)
        return kInvalidUrl;
    Authority authority;
    if (pieces.hasAuthority) {
        if (const std::uint32_t error = parseAuthority(pieces.authority, authority))
            return error;
    }
    if (!escapesWellFormed(url))
        return kInvalidUrl;
    auto userName = component(authority.userName, decode, Controls::Refused);
    auto password = component(authority.password, decode, Controls::Refused);
    auto urlPath = component(pieces.path, decode, Controls::Taken);
    auto extraInfo = component(pieces.extra, decode, Controls::Taken);
    if (!userName || !password || !urlPath || !extraInfo)
        return kInvalidUrl;
    // An IPv6 literal is delivered without its brackets, as InternetConnect takes it.
    std::string_view hostName = authority.host;
    if (hostName.starts_with('['))
        hostName = hostName.substr(1, hostName.size() - 2);
    cracked.scheme = std::string(pieces.scheme);
    cracked.schemeNumber = scheme->number;
    cracked.hostName = std::string(hostName);
    cracked.port = authority.port.value_or(scheme->defaultPort);
    cracked.portWritten = authority.port.has_value();
    cracked.userName = std::move(*userName);
    cracked.password = std::move(*password);
    cracked.urlPath = std::move(*urlPath);
    cracked.extraInfo = std::move(*extraInfo);
    return kOk;
}

struct ComponentSlot {
    char* buffer;
    std::uint32_t* length;
    const std::string* text;
};

// Copies the cracked texts into the caller's buffers (a null buffer is not wanted). A text
// that does not fit with its NUL fails the whole crack with 122, its length field set to the
// capacity it needs, and no buffer written.
bool deliver(const CrackedUrl& cracked, UrlComponents& components)
{
    const std::array<ComponentSlot, 6> slots{{
        {components.scheme, &components.schemeLength, &cracked.scheme},
        {components.hostName, &components.hostNameLength, &cracked.hostName},
        {components.userName, &components.userNameLength, &cracked.userName},
        {components.password, &components.passwordLength, &cracked.password},
        {components.urlPath, &components.urlPathLength, &cracked.urlPath},
        {components.extraInfo, &components.extraInfoLength, &cracked.extraInfo},
    }};
    bool fits = true;
    for (const ComponentSlot& slot : slots) {
        if (slot.buffer != nullptr && slot.text->size() >= *slot.length) {
            *slot.length = static_cast<std::uint32_t>(slot.text->size() + 1);
            fits = false;
        }
    }
    if (!fits)
        return fail(kInsufficientBuffer);
    for (const ComponentSlot& slot : slots) {
        if (slot.buffer == nullptr)
            continue;
        std::memcpy(slot.buffer, slot.text->data(), slot.text->size());
        slot.buffer[slot.text->size()] = '\0';
        *slot.length = static_cast<std::uint32_t>(slot.text->size());
    }
    components.schemeNumber = cracked.schemeNumber;
    components.port = cracked.port;
    components.portWritten = cracked.portWritten;
    return true;
}

// --- Canonicalisation ------------------------------------------------------------------------

struct CanonicalMode {
    Encoding encoding = Encoding::Full;
    bool decodeFirst = false;    // decode every escape before the URL is read
    bool resolveMeta = true;     // resolve "." and ".." path segments
    bool encodeUserInfo = true;  // encode the user name and password like the path
    bool keepExtra = false;      // leave everything from the first '?' or '#' as written
};

CanonicalMode canonicalMode(std::uint32_t flags)
{
    CanonicalMode mode;
    if (flags & flag(SKL_ICU_ENCODE_SPACES_ONLY))
        mode.encoding = Encoding::SpacesOnly;
    if (flags & (flag(SKL_ICU_NO_ENCODE) | flag(SKL_ICU_ESCAPE)))
        mode.encoding = Encoding::None;
    mode.decodeFirst = (flags & (flag(SKL_ICU_DECODE) | flag(SKL_ICU_ESCAPE))) != 0;
    mode.resolveMeta = (flags & flag(SKL_ICU_NO_META)) == 0;
    mode.encodeUserInfo = (flags & flag(SKL_ICU_USERNAME)) == 0;
    mode.keepExtra = (flags & flag(SKL_ICU_BROWSER_MODE)) != 0;
    return mode;
}

// The path with its "." and ".." segments resolved; ".." never climbs above the root.
std::string withoutDotSegments(std::string_view path)
{
    std::string output;
    while (!path.empty()) {
        if (path.starts_with("../")) {
            path.remove_prefix(3);
        } else if (path.starts_with("./")) {
            path.remove_prefix(2);
        } else if (path.starts_with("/./")) {
            path.remove_prefix(2);
        } else if (path == "/.") {
            path = "/";
        } else if (path.starts_with("/../") || path == "/..") {
            path = path.size() == 3 ? std::string_view("/") : path.substr(3);
            output.erase(std::min(output.rfind('/'), output.size()));
        } else if (path == "." || path == "..") {
            path = {};
        } else {
            const std::size_t next = std::min(path.find('/', 1), path.size());
            output += path.substr(0, next);
            path.remove_prefix(next);
        }
    }
    return output;
}

std::uint32_t canonicalize(std::string_view url, const CanonicalMode& mode, std::string& out)
{
    if (hasControl(url) || !escapesWellFormed(url))
        return kInvalidUrl;
    std::string_view head = url;
    std::string_view keptExtra;
    if (mode.keepExtra) {
        const std::size_t extra = std::min(url.find_first_of("?#"), url.size());
        head = url.substr(0, extra);
        keptExtra = url.substr(extra);
    }
    std::string decoded;
    if (mode.decodeFirst) {
        auto text = percentDecoded(head, Controls::Taken);
        if (!text)
            return kInvalidUrl;
        decoded = std::move(*text);
        head = decoded;
    }
    const bool literalPercent = mode.decodeFirst;
    const UrlPieces pieces = splitUrl(head);

    if (!pieces.scheme.empty())
        out = ascii::lower(pieces.scheme) + ':';
    if (pieces.hasAuthority) {
        Authority authority;
        if (const std::uint32_t error = parseAuthority(pieces.authority, authority))
            return error;
        out += "//";
        if (authority.hasUserInfo) {
            appendEncoded(out, authority.userInfo,
                          mode.encodeUserInfo ? mode.encoding : Encoding::None, literalPercent);
            out += '@';
        }
        out += ascii::lower(authority.host);
        out += authority.portPart;
    }
    std::string path(pieces.path);
    if (pieces.hasAuthority && path.empty())
        path = "/";
    if (mode.resolveMeta && path.starts_with('/'))
        path = withoutDotSegments(path);
    // Without an authority, a path that now begins with "//" would read as one next time.
    if (!pieces.hasAuthority && path.starts_with("//"))
        path.insert(0, "/.");
    appendEncoded(out, path, mode.encoding, literalPercent);
    appendEncoded(out, pieces.extra, mode.encoding, literalPercent);
    out += keptExtra;
    return kOk;
}

} // namespace

bool InternetCrackUrl(const char* url, std::uint32_t urlLength, std::uint32_t flags,
                      UrlComponents* components)
{
    if (url == nullptr || components == nullptr || components->structSize != kComponentsSize ||
        (flags & ~kIcuAll) != 0)
        return fail(kInvalidParameter);
    const std::string_view text =
        urlLength == 0 ? std::string_view(url) : std::string_view(url, urlLength);
    CrackedUrl cracked;
    const bool decode = (flags & (flag(SKL_ICU_ESCAPE) | flag(SKL_ICU_DECODE))) != 0;
    if (const std::uint32_t error = crack(text, decode, cracked))
        return fail(error);
    return deliver(cracked, *components);
}

bool InternetCanonicalizeUrl(const char* url, char* buffer, std::uint32_t* bufferLength,
                             std::uint32_t flags)
{
    if (url == nullptr || bufferLength == nullptr || (flags & ~kIcuAll) != 0 ||
        (buffer == nullptr && *bufferLength != 0))
        return fail(kInvalidParameter);
    std::string canonical;
    if (const std::uint32_t error = canonicalize(url, canonicalMode(flags), canonical))
        return fail(error);
    if (canonical.size() >= *bufferLength) {
        *bufferLength = static_cast<std::uint32_t>(canonical.size() + 1);
        return fail(kInsufficientBuffer);
    }
    std::memcpy(buffer, canonical.data(), canonical.size());
    buffer[canonical.size()] = '\0';
    *bufferLength = static_cast<std::uint32_t>(canonical.size());
    return true;
}

} // namespace Skiffline::inet
