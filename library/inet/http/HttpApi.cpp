// The HTTP operations of the Internet layer: thin entry points that check their arguments
// and hand the work to the connection and request handles.
#include "../Connections.h"
#include "../ErrorCodes.h"
#include "../HandleTable.h"
#include "../InternetApi.h"
#include "../LastError.h"
#include "HttpConnectionHandle.h"
#include "HttpHeaderList.h"
#include "HttpRequestHandle.h"

#include <algorithm>
#include <cstring>

namespace Skiffline::inet {

namespace {

constexpr std::uint32_t kWholeText = 0xFFFFFFFF;

// A host name or address as it may stand in a URL: no spaces, controls or delimiters.
bool isHostName(std::string_view host)
{
    return !host.empty() && host.size() <= 255 &&
           std::all_of(host.begin(), host.end(), [](char c) {
               const auto u = static_cast<unsigned char>(c);
               return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == ':' || c == '[' || c == ']' ||
                      c == '%' || u >= 0x80;
           });
}

std::string_view headerText(const char* headers, std::uint32_t length)
{
    if (!headers)
        return {};
    if (length == 0 || length == kWholeText)
        return std::string_view(headers);
    return std::string_view(headers, length);
}

std::shared_ptr<HttpRequestHandle> findRequest(HINTERNET request)
{
    return HandleTable::instance().findAs<HttpRequestHandle>(request, HandleKind::HttpRequest);
}

} // namespace

std::shared_ptr<Handle> openHttpConnection(const SessionHandle& session, std::string_view server,
                                           std::uint16_t port, const char* userName,
                                           const char* password)
{
    if (!isHostName(server)) {
        fail(kInvalidUrl);
        return nullptr;
    }
    auto connection = std::make_shared<HttpConnectionHandle>(session, std::string(server), port);
    if (userName && *userName)
        connection->setServerCredentials({userName, password ? password : ""});
    return connection;
}

HINTERNET HttpOpenRequest(HINTERNET connection, const char* verb, std::string_view objectName,
                          const char* referrer, const char* const* acceptTypes,
                          std::uint32_t flags)
{
    auto owner = HandleTable::instance().findAs<HttpConnectionHandle>(connection,
                                                                      HandleKind::HttpConnection);
    if (!owner)
        return nullptr;
    const std::string method = verb && *verb ? verb : "GET";
    if (!HttpHeaderList::isToken(method)) {
        fail(kInvalidParameter);
        return nullptr;
    }
    std::string accept;
    for (auto type = acceptTypes; type && *type; ++type) {
        if (!**type)
            continue;
        accept += accept.empty() ? *type : std::string(", ") + *type;
    }
    const std::string referer = referrer ? referrer : "";
    if (!HttpHeaderList::isSafeValue(accept) || !HttpHeaderList::isSafeValue(referer)) {
        fail(kInvalidHeader);
        return nullptr;
    }
    auto request = std::make_shared<HttpRequestHandle>(owner, method, objectName, referer, accept,
                                                       flags);
    return HandleTable::instance().add(std::move(request), connection);
}

bool HttpAddRequestHeaders(HINTERNET request, const char* headers, std::uint32_t headersLength,
                           std::uint32_t modifiers)
{
    auto target = findRequest(request);
    if (!target)
        return false;
    if (!headers)
        return fail(kInvalidParameter);
    if (const auto error = target->addHeaders(headerText(headers, headersLength), modifiers))
        return fail(error);
    return true;
}

bool HttpSendRequest(HINTERNET request, const char* headers, std::uint32_t headersLength,
                     const void* optional, std::uint32_t optionalLength)
{
    auto target = findRequest(request);
    if (!target)
        return false;
    if (!optional && optionalLength)
        return fail(kInvalidParameter);
    return target->send(headerText(headers, headersLength), optional, optionalLength);
}

bool HttpQueryInfo(HINTERNET request, std::uint32_t infoLevel, void* buffer,
                   std::uint32_t* bufferLength, std::uint32_t* index)
{
    auto target = findRequest(request);
    if (!target)
        return false;
    if (!bufferLength)
        return fail(kInvalidParameter);
    return target->queryInfo(infoLevel, buffer, bufferLength, index);
}

bool HttpSendRequestEx(HINTERNET request, const InternetBuffers* bufferIn)
{
    auto target = findRequest(request);
    if (!target)
        return false;
    return target->beginStreamed(bufferIn ? bufferIn->bufferTotal : 0);
}

bool HttpEndRequest(HINTERNET request)
{
    auto target = findRequest(request);
    return target && target->endStreamed();
}

std::uint32_t InternetErrorDlg(HINTERNET request)
{
    auto [target, found] =
        HandleTable::instance().lookupAs<HttpRequestHandle>(request, HandleKind::HttpRequest);
    if (!found.report())
        return found.code();
    const long status = target->statusCode();
    if (status != 401 && status != 407)
        return 0;
    const bool proxy = status == 407;
    // Server credentials belong to the connection's own server: typed in for the other host
    // of a redirect, they would answer that server instead.
    if (!proxy && !target->answeredByOrigin())
        return 0;
    const auto& prompts = target->connection().session().prompts;
    if (!prompts)
        return 0;
    auto credentials =
        prompts->credentials(target->answeringAuthority(), target->challengeRealm(), proxy);
    if (!credentials)
        return 0;
    if (proxy)
        target->connection().setProxyCredentials(std::move(*credentials));
    else
        target->connection().setServerCredentials(std::move(*credentials));
    return kForceRetry;
}

} // namespace Skiffline::inet
