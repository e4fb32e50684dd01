#include "HttpLocation.h"
#include "../AsciiText.h"
#include "../Schemes.h"

#include "../UrlBuilder.h"

#include "HttpText.h"

#include <curl/curl.h>

#include <memory>

namespace Skiffline::inet {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
        return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

} // namespace

std::string HttpLocation::encodeUnsafe(std::string_view text)
{
    return url::escaped(text, url::unsafeOnTheWire);
}

HttpLocation HttpLocation::forObject(bool secure, std::string host, std::uint16_t port,
                                     std::string_view objectName)
{
    HttpLocation location;
    location.secure = secure;
    location.host = url::unbracketed(host);
    location.port = port;
    location.target = encodeUnsafe(objectName);
    if (location.target.empty() || location.target.front() != '/')
        location.target.insert(location.target.begin(), '/');
    return location;
}

std::string HttpLocation::authority() const
{
    std::string text = url::bracketed(host);
    if (port != httpScheme(secure).defaultPort)
        text += ":" + std::to_string(port);
    return text;
}

std::string HttpLocation::url() const
{
    // The port always: libcurl then never guesses one.
    return std::string(secure ? "https://" : "http://") + url::bracketed(host) + ":" +
           std::to_string(port) + target;
}

bool HttpLocation::sameOrigin(const HttpLocation& other) const
{
    return secure == other.secure && port == other.port && ascii::equalsIgnoringCase(host, other.host);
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
    if (!ascii::equalsIgnoringCase(*scheme, "http") && !ascii::equalsIgnoringCase(*scheme, "https"))
        return std::nullopt;
    const auto port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto path = urlPart(url.get(), CURLUPART_PATH);
    const auto query = urlPart(url.get(), CURLUPART_QUERY);
    HttpLocation location;
    location.secure = ascii::equalsIgnoringCase(*scheme, "https");
    location.host = url::unbracketed(*host);
    try {
        const unsigned long number =
            port ? std::stoul(*port) : httpScheme(location.secure).defaultPort;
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
