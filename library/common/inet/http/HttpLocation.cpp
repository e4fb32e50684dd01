#include "HttpLocation.h"

#include "HttpText.h"

#include <curl/curl.h>

#include <memory>

namespace Skiffline::inet {

namespace {

// Frees the parser handle on each early return of resolve().
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

// libcurl allocates the text, so it is copied and released with curl_free(). A part that is absent
// gives nothing, which resolve() relies on for a URL without a query.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
        return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

// An IPv6 address as a URL writes it, in brackets; any other host as it is.
std::string bracketed(const std::string& host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// A host as the layer keeps it: an IPv6 address without its brackets.
std::string unbracketed(std::string host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

} // namespace

std::string HttpLocation::encodeUnsafe(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

HttpLocation HttpLocation::forObject(bool secure, std::string host, std::uint16_t port,
                                     std::string_view objectName)
{
    HttpLocation location;
    location.secure = secure;
    location.host = unbracketed(std::move(host));
    location.port = port;
    location.target = encodeUnsafe(objectName);
    if (location.target.empty() || location.target.front() != '/')
        location.target.insert(location.target.begin(), '/');
    return location;
}

std::string HttpLocation::authority() const
{
    std::string text = bracketed(host);
    if (port != (secure ? 443 : 80))
        text += ":" + std::to_string(port);
    return text;
}

std::string HttpLocation::url() const
{
    return std::string(secure ? "https://" : "http://") + bracketed(host) + ":" +
           std::to_string(port) + target;
}

bool HttpLocation::sameOrigin(const HttpLocation& other) const
{
    return secure == other.secure && port == other.port && HttpText::equalsIgnoringCase(host, other.host);
}

std::optional<HttpLocation> HttpLocation::resolve(std::string_view locationHeader) const
{
    UrlPtr url(curl_url());
    if (!url)
        return std::nullopt;
    const std::string base = this->url();
    const std::string next = encodeUnsafe(locationHeader);
    if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, next.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK)
        return std::nullopt;
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    const auto host = urlPart(url.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty())
        return std::nullopt;
    if (!HttpText::equalsIgnoringCase(*scheme, "http") && !HttpText::equalsIgnoringCase(*scheme, "https"))
        return std::nullopt;
    const auto port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto path = urlPart(url.get(), CURLUPART_PATH);
    const auto query = urlPart(url.get(), CURLUPART_QUERY);
    HttpLocation location;
    location.secure = HttpText::equalsIgnoringCase(*scheme, "https");
    location.host = unbracketed(*host);
    try {
        const unsigned long number = port ? std::stoul(*port) : (location.secure ? 443 : 80);
        if (number == 0 || number > 65535)
            return std::nullopt;
        location.port = static_cast<std::uint16_t>(number);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    location.target = path && !path->empty() ? *path : "/";
    if (query)
        location.target += "?" + *query;
    return location;
}

} // namespace Skiffline::inet
