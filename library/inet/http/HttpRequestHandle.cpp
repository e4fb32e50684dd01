#include "HttpRequestHandle.h"
#include "../AsciiText.h"

#include "../ErrorCodes.h"
#include "../InternetApi.h"
#include "../LastError.h"
#include "HttpText.h"

#include <curl/curl.h>

#include <charconv>
#include <cstring>
#include <optional>

namespace Skiffline::inet {

namespace {

constexpr std::uint32_t kQueryCustom = 65535;
constexpr int kMaxRedirects = 20;

std::string_view headerName(std::string_view line)
{
    return line.substr(0, line.find(':'));
}

// Headers the layer writes itself (body framing), or that belong to the first server only.
bool isFramingHeader(std::string_view name)
{
    return ascii::equalsIgnoringCase(name, "Content-Length") ||
           ascii::equalsIgnoringCase(name, "Transfer-Encoding");
}

bool isOriginHeader(std::string_view name)
{
    for (std::string_view origin : {"Host", "Authorization", "Cookie"})
        if (ascii::equalsIgnoringCase(name, origin))
            return true;
    return false;
}

// The levels of a header that holds a date (Date, Expires, Last-Modified, If-Modified-Since,
// Retry-After, If-Range, If-Unmodified-Since), and the custom level, which names any header.
bool isDateLevel(std::uint32_t level)
{
    for (std::uint32_t date : {9u, 10u, 11u, 32u, 36u, 58u, 59u, kQueryCustom})
        if (level == date)
            return true;
    return false;
}

// An HTTP date (RFC 1123, RFC 850 or the C library's asctime form) as a file time; nothing
// when the text holds no date, or one before 1601.
std::optional<FileTime> fileTimeOf(const std::string& text)
{
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    const std::int64_t seconds = curl_getdate(text.c_str(), nullptr);
    if (seconds == -1 || seconds < -kSecondsFrom1601To1970)
        return std::nullopt;
    const auto ticks = static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
    return FileTime{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

// Copies a value of a fixed size (a number, a time) to the caller's buffer; 122 with the size
// needed when it is too small.
bool deliverBinary(const void* value, std::uint32_t size, void* buffer, std::uint32_t* bufferLength)
{
    if (!buffer || *bufferLength < size) {
        *bufferLength = size;
        return fail(kInsufficientBuffer);
    }
    std::memcpy(buffer, value, size);
    *bufferLength = size;
    return true;
}

// A header's value as a number: 32 bits where it fits them, else 64 (a length of 4 GiB or
// more); 12150 when the value is not a number.
bool deliverNumber(const std::string& text, void* buffer, std::uint32_t* bufferLength)
{
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return fail(kHeaderNotFound);
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return fail(kHeaderNotFound);
    const auto narrow = static_cast<std::uint32_t>(number);
    const bool fits = number <= 0xFFFFFFFFull;
    return fits ? deliverBinary(&narrow, sizeof narrow, buffer, bufferLength)
                : deliverBinary(&number, sizeof number, buffer, bufferLength);
}

// A header's date as a FileTime; 12150 when it holds none.
bool deliverTime(const std::string& text, void* buffer, std::uint32_t* bufferLength)
{
    const auto time = fileTimeOf(text);
    if (!time)
        return fail(kHeaderNotFound);
    return deliverBinary(&*time, sizeof *time, buffer, bufferLength);
}

// A value as a NUL-terminated text (raw NUL-separated headers carry their closing NUL already),
// *bufferLength its length without that NUL; 122 with the size needed when it does not fit.
bool deliverText(const std::string& text, bool nulSeparated, void* buffer,
                 std::uint32_t* bufferLength)
{
    const std::size_t needed = text.size() + (nulSeparated ? 0 : 1);
    if (!buffer || *bufferLength < needed) {
        *bufferLength = static_cast<std::uint32_t>(needed);
        return fail(kInsufficientBuffer);
    }
    std::memcpy(buffer, text.c_str(), needed);
    *bufferLength = static_cast<std::uint32_t>(needed - 1);
    return true;
}

} // namespace

HttpRequestHandle::HttpRequestHandle(std::shared_ptr<HttpConnectionHandle> connection,
                                     std::string verb, std::string_view objectName,
                                     std::string referrer, std::string_view accept,
                                     std::uint32_t flags)
    : Handle(HandleKind::HttpRequest), m_connection(std::move(connection)), m_verb(std::move(verb)),
      m_referrer(std::move(referrer)), m_flags(flags),
      m_securityFlags(flags & (kAllowRedirectToHttps | kAllowRedirectToHttp)),
      m_timeouts(m_connection->timeouts())
{
    const bool secure = (flags & kFlagSecure) != 0;
    m_origin = HttpLocation::forObject(secure, m_connection->server(), m_connection->port(secure),
                                       objectName);
    m_current = m_origin;
    // The Accept line is one of the request's headers from the start, so that the modifiers of
    // HttpAddRequestHeaders replace, merge with or remove it like any other.
    if (!accept.empty())
        m_headers.apply("Accept: " + std::string(accept), HttpHeaderList::kAdd);
}

std::uint32_t HttpRequestHandle::addHeaders(std::string_view text, std::uint32_t modifiers)
{
    return m_headers.apply(text, modifiers);
}

std::vector<std::string> HttpRequestHandle::headerLinesFor(const HttpLocation& location) const
{
    const bool sameOrigin = location.sameOrigin(m_origin);
    std::vector<std::string> lines;
    // Without an Accept line of its own the request goes out without one: libcurl's default
    // is dropped.
    if (!m_headers.contains("Accept"))
        lines.push_back("Accept:");
    if (!m_referrer.empty() && !m_headers.contains("Referer"))
        lines.push_back("Referer: " + m_referrer);
    lines.push_back("Expect:");
    // An HTTP/1.0 connection stays open for the next request only when both sides say so.
    if (!m_headers.contains("Connection"))
        lines.push_back("Connection: Keep-Alive");
    for (const auto& line : m_headers.lines()) {
        const auto name = headerName(line);
        if (isFramingHeader(name) || (!sameOrigin && isOriginHeader(name)))
            continue;
        // libcurl reads "Name:" as "drop that header"; "Name;" sends it empty.
        if (line.size() == name.size() + 2)
            lines.push_back(std::string(name) + ";");
        else
            lines.push_back(line);
    }
    return lines;
}

Status HttpRequestHandle::startHop(const std::string& method, bool hasBody,
                                   std::uint64_t bodyLength, const std::string* bodyBytes)
{
    const std::string& agent = m_connection->session().agent;
    if (!HttpHeaderList::isSafeValue(agent)) {
        abandon();
        return Status::error(kInvalidHeader);
    }
    HttpTransfer::Setup setup;
    setup.url = m_current.url();
    setup.method = method;
    setup.http11 = m_http11;
    setup.headers = headerLinesFor(m_current);
    setup.userAgent = agent;
    if (m_current.sameOrigin(m_origin)) {
        if (auto credentials = m_connection->serverCredentials())
            setup.server = Credentials{credentials->userName, credentials->password};
        switch (m_connection->serverAuthScheme()) {
        case HttpConnectionHandle::AuthScheme::Basic:
            setup.serverAuth = CURLAUTH_BASIC;
            break;
        case HttpConnectionHandle::AuthScheme::Digest:
            setup.serverAuth = CURLAUTH_DIGEST;
            break;
        case HttpConnectionHandle::AuthScheme::Unknown:
            break;
        }
    }
    if (auto credentials = m_connection->proxyCredentials())
        setup.proxy = Credentials{credentials->userName, credentials->password};
    setup.session = &m_connection->session();
    setup.hasBody = hasBody;
    setup.bodyLength = bodyLength;
    setup.bodyBytes = bodyBytes;
    setup.connectTimeout = m_timeouts.connectTimeout();
    setup.sendTimeout = m_timeouts.sendTimeout();
    setup.receiveTimeout = m_timeouts.receiveTimeout();
    setup.cancel = m_connection->session().cancelToken.get();
    setup.share = m_connection->session().share;
    setup.driver = m_connection->session().driver;
    m_transfer = std::make_unique<HttpTransfer>(setup);
    if (auto status = m_transfer->begin(); !status)
        return failExchange(std::move(status));
    return {};
}

void HttpRequestHandle::abandon()
{
    m_transfer.reset();
    m_phase = Phase::Idle;
    m_retryDemanded = false;
    m_failure = 0;
}

Status HttpRequestHandle::failExchange(Status status)
{
    abandon();
    m_failure = status.code();
    return status;
}

bool HttpRequestHandle::send(std::string_view headers, const void* body, std::uint32_t bodyLength)
{
    abandon();
    if (!headers.empty()) {
        if (const auto error =
                m_headers.apply(headers, HttpHeaderList::kAdd | HttpHeaderList::kReplace))
            return fail(error);
    }
    m_body.assign(static_cast<const char*>(body), body ? bodyLength : 0);
    m_current = m_origin;
    const bool hasBody = !m_body.empty() || (m_verb != "GET" && m_verb != "HEAD");
    if (!startHop(m_verb, hasBody, m_body.size(), hasBody ? &m_body : nullptr).report())
        return false;
    return followRedirects(m_verb, false).report();
}

bool HttpRequestHandle::beginStreamed(std::uint64_t total)
{
    abandon();
    m_body.clear();
    m_current = m_origin;
    if (!startHop(m_verb, true, total, nullptr).report())
        return false;
    m_phase = Phase::Streaming;
    return true;
}

bool HttpRequestHandle::endStreamed()
{
    // Asked again after a demand to send the body again: the demand stands.
    if (m_retryDemanded)
        return fail(kForceRetry);
    if (m_phase != Phase::Streaming || !m_transfer)
        return fail(kIncorrectHandleState);
    if (auto status = m_transfer->finishBody(); !status) {
        abandon();
        m_retryDemanded = status.code() == kForceRetry;
        return status.report();
    }
    if (auto status = followRedirects(m_verb, true); !status) {
        m_retryDemanded = status.code() == kForceRetry;
        return status.report();
    }
    const long status = statusCode();
    m_retryDemanded = status == 401 || status == 407;
    return m_retryDemanded ? fail(kForceRetry) : true;
}

Status HttpRequestHandle::followRedirects(std::string method, bool bodyStreamed)
{
    for (int hops = 0;;) {
        if (auto status = m_transfer->awaitResponse(); !status)
            return failExchange(std::move(status));
        m_phase = Phase::Responded;
        noteChallenge();
        const auto& response = m_transfer->response();
        const long status = response.statusCode();
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        const auto location = response.value("Location", 0);
        if (!redirect || (m_flags & kFlagNoAutoRedirect) || !location)
            return {};
        // A redirect that cannot be followed (another scheme, a malformed Location, one past
        // the hop limit) is the response, as one the caller asked not to follow: its status
        // and Location are the caller's to read.
        const auto resolved = m_current.resolve(*location);
        if (!resolved || hops == kMaxRedirects)
            return {};
        ++hops;
        const HttpLocation next = *resolved;
        if (!m_current.secure && next.secure && !(m_securityFlags & kAllowRedirectToHttps))
            return failExchange(Status::error(kHttpToHttpsOnRedirect));
        if (m_current.secure && !next.secure && !(m_securityFlags & kAllowRedirectToHttp))
            return failExchange(Status::error(kHttpsToHttpOnRedirect));
        // 303, and 301/302 after a POST, continue as GET without the body; the others (307 and
        // 308 always) repeat the request, which a body already streamed cannot be.
        const bool asGet = status == 303 || ((status == 301 || status == 302) && method == "POST");
        if (asGet && method != "HEAD")
            method = "GET";
        const bool hasBody = !asGet && (bodyStreamed || !m_body.empty() ||
                                        (method != "GET" && method != "HEAD"));
        if (hasBody && bodyStreamed) {
            abandon();
            return Status::error(kForceRetry);
        }
        m_current = next;
        auto hop = startHop(method, hasBody, hasBody ? m_body.size() : 0,
                            hasBody ? &m_body : nullptr);
        if (!hop)
            return hop;
    }
}

void HttpRequestHandle::noteChallenge()
{
    const auto& response = m_transfer->response();
    if (response.statusCode() != 401 || !m_current.sameOrigin(m_origin))
        return;
    using Scheme = HttpConnectionHandle::AuthScheme;
    Scheme scheme = Scheme::Unknown;
    for (std::uint32_t i = 0; auto challenge = response.value("WWW-Authenticate", i); ++i) {
        if (ascii::startsWithIgnoringCase(*challenge, "Digest"))
            scheme = Scheme::Digest; // the stronger one when both are offered
        else if (scheme == Scheme::Unknown && ascii::startsWithIgnoringCase(*challenge, "Basic"))
            scheme = Scheme::Basic;
    }
    m_connection->setServerAuthScheme(scheme);
}

long HttpRequestHandle::statusCode() const
{
    return m_transfer && m_phase == Phase::Responded ? m_transfer->response().statusCode() : 0;
}

std::string HttpRequestHandle::challengeRealm() const
{
    // The realm is the server's own text in the prompt: bounded and stripped of what could
    // make it pass for another server's.
    constexpr std::size_t kShownRealmBytes = 256;
    if (!m_transfer)
        return {};
    const auto& response = m_transfer->response();
    const char* header = response.statusCode() == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
    const auto challenge = response.value(header, 0);
    if (!challenge)
        return {};
    std::string_view text = *challenge;
    for (std::size_t at = 0; (at = text.find('=', at)) != std::string_view::npos; ++at) {
        auto start = text.find_last_of(" ,", at);
        start = start == std::string_view::npos ? 0 : start + 1;
        if (at - start != 5 || !ascii::startsWithIgnoringCase(text.substr(start), "realm"))
            continue;
        std::string_view value = text.substr(at + 1);
        if (!value.empty() && value.front() == '"') {
            value.remove_prefix(1);
            return HttpText::displayable(value.substr(0, value.find('"')), kShownRealmBytes);
        }
        return HttpText::displayable(value.substr(0, value.find_first_of(" ,")),
                                     kShownRealmBytes);
    }
    return {};
}

bool HttpRequestHandle::queryInfo(std::uint32_t level, void* buffer, std::uint32_t* bufferLength,
                                  std::uint32_t* index) const
{
    const std::uint32_t modifiers = level & 0xFFFF0000u;
    const std::uint32_t base = level & 0xFFFFu;
    const bool asNumber = (modifiers & kQueryFlagNumber) != 0;
    const bool asTime = (modifiers & kQueryFlagSystemTime) != 0;
    if ((modifiers & ~(kQueryFlagRequestHeaders | kQueryFlagNumber | kQueryFlagSystemTime |
                       kQueryFlagCoalesce)) ||
        (asNumber && asTime) || (asTime && !isDateLevel(base)))
        return fail(kInvalidQueryRequest);
    if (!m_transfer || (m_phase != Phase::Responded && !(modifiers & kQueryFlagRequestHeaders)))
        return fail(kIncorrectHandleState);
    QueriedValue value;
    if (!findQueried(base, modifiers, buffer, bufferLength, index ? *index : 0, value))
        return false;
    const bool delivered = asNumber ? deliverNumber(*value.text, buffer, bufferLength)
                           : asTime ? deliverTime(*value.text, buffer, bufferLength)
                                    : deliverText(*value.text, value.nulSeparated, buffer,
                                                  bufferLength);
    if (!delivered)
        return false;
    if (index && value.header)
        ++*index;
    return true;
}

bool HttpRequestHandle::findQueried(std::uint32_t base, std::uint32_t modifiers,
                                    const void* buffer, const std::uint32_t* bufferLength,
                                    std::uint32_t wanted, QueriedValue& value) const
{
    const bool request = (modifiers & kQueryFlagRequestHeaders) != 0;
    const HttpResponseHeaders& headers =
        request ? m_transfer->requestSent() : m_transfer->response();
    // A header's value: the index-th of that name, or with the coalesce flag all of them
    // joined as one (the only one there is, at index 0).
    const auto headerValue = [&](std::string_view name) -> std::optional<std::string> {
        if (!(modifiers & kQueryFlagCoalesce))
            return headers.value(name, wanted);
        if (wanted > 0)
            return std::nullopt;
        std::optional<std::string> joined;
        for (std::uint32_t i = 0; auto next = headers.value(name, i); ++i)
            joined = joined ? *joined + ", " + *next : *next;
        return joined;
    };
    switch (base) {
    case 18: // version
        value.text = headers.firstLinePart(request ? 2 : 0);
        break;
    case 19: // status code
    case 20: // status text
        if (request)
            return fail(kInvalidQueryRequest);
        value.text = headers.firstLinePart(base == 19 ? 1 : 2);
        break;
    case 21:
        value.text = headers.rawNulSeparated();
        value.nulSeparated = true;
        break;
    case 22:
        value.text = headers.rawCrLf();
        break;
    case 45: // request method
        value.text = m_transfer->requestSent().firstLinePart(0);
        break;
    case kQueryCustom: {
        if (!buffer || *bufferLength == 0)
            return fail(kInvalidParameter);
        const auto* name = static_cast<const char*>(buffer);
        value.text = headerValue(std::string_view(name, strnlen(name, *bufferLength)));
        value.header = true;
        break;
    }
    default: {
        const auto name = HttpResponseHeaders::nameOfLevel(base);
        if (name.empty())
            return fail(kInvalidQueryRequest);
        value.text = headerValue(name);
        value.header = true;
    }
    }
    // A header's value may be absent; any other value is there once, at index 0, and is not
    // empty (the raw NUL-separated headers: not without headers).
    if (!value.text ||
        (!value.header &&
         (wanted > 0 || (value.nulSeparated ? headers.empty() : value.text->empty()))))
        return fail(kHeaderNotFound);
    return true;
}

bool HttpRequestHandle::read(void* buffer, std::uint32_t toRead, std::uint32_t* read)
{
    *read = 0;
    // A request whose exchange failed says why again, rather than that it has no answer.
    if (!m_transfer || m_phase != Phase::Responded)
        return fail(m_failure ? m_failure : kIncorrectHandleState);
    return m_transfer->read(buffer, toRead, read).report();
}

bool HttpRequestHandle::write(const void* buffer, std::uint32_t toWrite, std::uint32_t* written)
{
    *written = 0;
    if (!m_transfer || m_phase != Phase::Streaming)
        return fail(kIncorrectHandleState);
    return m_transfer->write(buffer, toWrite, written).report();
}

bool HttpRequestHandle::writeFrom(int fd, std::uint32_t toWrite, std::uint32_t* written)
{
    *written = 0;
    if (!m_transfer || m_phase != Phase::Streaming)
        return fail(kIncorrectHandleState);
    return m_transfer->writeFrom(fd, toWrite, written).report();
}

bool HttpRequestHandle::queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength)
{
    bool result = false;
    if (m_timeouts.query(option, buffer, bufferLength, result))
        return result;
    if (option != kOptionSecurityFlags)
        return Handle::queryOption(option, buffer, bufferLength);
    if (!buffer || *bufferLength < sizeof(std::uint32_t)) {
        *bufferLength = sizeof(std::uint32_t);
        return fail(kInsufficientBuffer);
    }
    std::memcpy(buffer, &m_securityFlags, sizeof m_securityFlags);
    *bufferLength = sizeof m_securityFlags;
    return true;
}

bool HttpRequestHandle::setOption(std::uint32_t option, const void* buffer,
                                  std::uint32_t bufferLength)
{
    bool result = false;
    if (m_timeouts.set(option, buffer, bufferLength, result))
        return result;
    if (option == kOptionHttpVersion) {
        if (!buffer || bufferLength != sizeof(InternetVersionInfo))
            return fail(kBadOptionLength);
        InternetVersionInfo version;
        std::memcpy(&version, buffer, sizeof version);
        if (version.major != 1 || version.minor > 1)
            return fail(kInvalidParameter);
        m_http11 = version.minor == 1;
        return true;
    }
    if (option != kOptionSecurityFlags)
        return Handle::setOption(option, buffer, bufferLength);
    if (!buffer || bufferLength != sizeof(std::uint32_t))
        return fail(kBadOptionLength);
    std::memcpy(&m_securityFlags, buffer, sizeof m_securityFlags);
    return true;
}

bool HttpRequestHandle::close()
{
    abandon();
    return true;
}

} // namespace Skiffline::inet
