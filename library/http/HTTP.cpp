// The HTTP class: session, connection, request, response text, download and upload, written
// over the Internet layer with the library's error convention.
#include <Skiffline/HTTP.h>

#include "BodyText.h"
#include "ContentRange.h"
#include "CrackUrl.h"
#include "ErrorReporting.h"
#include "LocalFile.h"
#include "OperationFrame.h"
#include "Resources.h"
#include "TransferProgress.h"
#include "UrlRecord.h"
#include "UrlText.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogPrompts.h"
#include "FileTimeText.h"
#include "inet/AsciiText.h"
#include "inet/ErrorCodes.h"
#include "inet/InternetApi.h"
#include "inet/Schemes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <vector>

namespace Skiffline {

namespace {

constexpr const char* kSourcePrefix = "HTTP -- ";
constexpr const char* kAllFiles = "All Files|*.*";
constexpr const char* kNotInitialized = "Internet functions are not in an initialized state.";
constexpr const char* kUseConnectThenOpenRequest =
    "Please use the Connect and then the OpenRequest methods first.";

constexpr std::uint32_t kChunkSize = 4096;
constexpr std::uint32_t kAnswerPieceSize = 1024;
constexpr std::uint32_t kQueryBufferSize = 4096;
// The most that a Content-Length reserves ahead for Body.
constexpr std::int64_t kBodyReserveLimit = std::int64_t{64} << 20;
constexpr std::uint32_t kSecureDrainSize = 50;
constexpr std::uint32_t kSecurityIgnoreRedirects =
    SKL_SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTPS | SKL_SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTP;
constexpr int kSecureSendCalls = 7;
constexpr int kWritesPerChunk = 7; // a piece the server wants again is written seven times
constexpr int kEndRetries = 5;
// The answer to a range that lies past the resource's end.
constexpr std::int64_t kRangeNotSatisfiable = 416;

// A header value or default taken as a number; fallback when it is missing or not a number.
std::int64_t numberOf(const Variant& value, std::int64_t fallback)
{
    if (value.IsMissing())
        return fallback;
    if (value.IsNumber())
        return static_cast<std::int64_t>(value.ToDouble());
    const std::string text = value.ToText();
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long number = std::strtoll(begin, &end, 10);
    if (end == begin)
        return fallback;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0' ? number : fallback;
}

// A 64-bit length as the 32-bit Size reports it: clamped to the 32-bit range.
std::int32_t sizeOf(std::int64_t length)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(length, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}


// The last part of a URL path split at every "/" (empty when the path ends with "/").
std::string lastPathPart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

struct HTTP::State : OperationFrame, ClassHandles {
    State() : OperationFrame(kSourcePrefix, true) {}

    inet::HINTERNET request = nullptr;
    UrlRecord url;
    // The URL's path and extra information as written, escapes kept: the request's target.
    // The record holds them decoded.
    std::string target;
    std::uint16_t port = 0;
    bool secure = false;
    std::int32_t verbType = 0;
    bool post = false;
    bool requestSent = false;
    // The request is the fresh one that credentials entered at the prompt of a send opened,
    // and it has not been sent since.
    bool credentialsPending = false;
    std::int32_t size = 0;
    std::string userAgent;
    HTTPEvents* sink = nullptr;
    // The validator (a strong ETag, else the Last-Modified date) of the last answer saved by
    // Download, by URL: what a resumed download asks If-Range of.
    std::unordered_map<std::string, std::string> validators;

    bool check(bool failed) const { return failedQuietly(failed, source); }
    bool hasRequestHandles() const { return session && connection && request; }
    [[noreturn]] void cannotStart(const std::string& description) const
    {
        raiseError(SKL_ERROR_CANNOT_START_TRANSFER, source, description);
    }

    void statusChanged(const std::string& status) const
    {
        if (sink)
            raiseEvent([&] { sink->StatusChanged(status); });
    }
    void fileProgress(float factor) const
    {
        if (sink)
            raiseEvent([&] { sink->FileProgress(factor); });
    }
    void redirect(const std::string& location) const
    {
        if (!sink)
            return;
        bool cancel = false;
        raiseEvent([&] {
            sink->Redirect(maskUrlPassword(
                               composeUrl(secure, url.hostName, port, url.urlPath + url.extraInfo)),
                           maskUrlPassword(location), cancel);
        });
    }

    std::uint32_t sendSecureRequest(HTTP& self);
    std::int64_t bodyLength(HTTP& self, std::int64_t fallback);
    void sendWithEnteredCredentials();
    std::string requestUrl() const
    {
        return composeUrl(secure, url.hostName, port, target);
    }
    void keepValidator(HTTP& self);
    bool answerHasValidator(HTTP& self, const std::string& validator);
    std::int64_t writeBody(LocalFile& file, std::int64_t total, std::int64_t length,
                           std::int64_t end);
    void saveBody(LocalFile& file, std::int64_t total, std::int64_t length);
    bool sendResuming(HTTP& self, const std::string& lines);
    std::string resumeDownload(HTTP& self, const std::string& fileName, std::int64_t offset);
    void appendPart(HTTP& self, const std::string& fileName, std::int64_t offset,
                    const std::optional<ContentRange>& range, const std::string& kept);
    // Raised whatever the switch says, in the name of Download (whose queries ran before).
    [[noreturn]] void cannotResume(const std::string& description)
    {
        raiseError(SKL_ERROR_CANNOT_RESUME, begin("Download"), description);
    }
    void writeUploadChunk(LocalFile& file, std::uint32_t count, std::uint32_t& written);
    void endUploadRequest();

protected:
    // A cancelled request is closed: what it read is gone, and a new OpenRequest goes on.
    void cancelled() override
    {
        if (request)
            inet::InternetCloseHandle(request);
        request = nullptr;
        requestSent = credentialsPending = false;
    }
};

// --- Session and connection ------------------------------------------------------------------

HTTP::HTTP() : d(std::make_unique<State>()) {}

HTTP::~HTTP()
{
    try {
        InternetStop();
    } catch (...) {
    }
}

void HTTP::SetEventSink(HTTPEvents* sink)
{
    d->sink = sink;
}

bool HTTP::RaiseInternetAPIErrors() const
{
    return d->raise;
}

void HTTP::RaiseInternetAPIErrors(bool raise)
{
    d->raise = raise;
}

std::int32_t HTTP::Timeout(sklInternetOptions Option) const
{
    return d->timeouts.get(Option, std::string(kSourcePrefix) + "Timeout");
}

void HTTP::SetTimeout(sklInternetOptions Option, std::int32_t Milliseconds)
{
    d->run("SetTimeout", [&] {
        d->timeouts.set(Option, Milliseconds, d->source, {d->session, d->connection, d->request});
    });
}

void HTTP::Cancel()
{
    d->cancelToken->cancel();
}

void HTTP::ImpersonateBrowser(const std::string& userAgent)
{
    d->userAgent = userAgent;
}

// No open flag changes what the layer's session does, so Flags goes no further.
void HTTP::InternetStart(sklInternetOpenFlags AccessType, const std::string& ProxyName,
                         const std::string& ProxyBypass, std::int32_t /*Flags*/)
{
    d->run("InternetStart", [&] {
        d->statusChanged(resourceText(kResourceStarting));
        const std::string& agent =
            d->userAgent.empty() ? resourceText(kResourceAgent) : d->userAgent;
        if (!d->check(!d->startSession(agent, static_cast<std::uint32_t>(AccessType), ProxyName,
                                       ProxyBypass, d->cancelToken)))
            inet::InternetSetPrompts(d->session, dialogPrompts());
        d->statusChanged(resourceText(kResourceStarted));
    });
}

void HTTP::InternetStop()
{
    d->run("InternetStop", [&] {
        d->closeAll(d->request);
        d->requestSent = d->credentialsPending = false;
        d->statusChanged(resourceText(kResourceStopped));
    });
}

void HTTP::Disconnect()
{
    InternetStop();
}

void HTTP::Connect(const std::string& URL, const std::optional<std::string>& UserName,
                   const std::optional<std::string>& Password, bool UseHTTPS)
{
    d->run("Connect", [&] {
        if (!d->session)
            InternetStart(SKL_INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0);
        if (d->connection) {
            inet::InternetCloseHandle(d->connection);
            d->connection = nullptr;
        }
        const bool hasHttp = inet::ascii::containsIgnoringCase(URL, "HTTP://");
        const bool hasHttps = inet::ascii::containsIgnoringCase(URL, "HTTPS://");
        d->secure = UseHTTPS || hasHttps;
        std::string url = URL;
        if (!hasHttp && !hasHttps)
            url = (d->secure ? "HTTPS://" : "HTTP://") + url;
        if (!fCrackUrl(d->url, url))
            raiseError(SKL_ERROR_UNKNOWN, d->source,
                       "Unknown error occurred while trying to connect to the specified "
                       "location '" + maskUrlPassword(url) + "'.\r\n"
                       "Please verify that the URL is valid.");
        // A URL without a host cracks without an error code of its own; report it as invalid
        // rather than with whatever an earlier call left.
        if (d->url.hostName.empty())
            inet::SetLastError(SKL_ERROR_INTERNET_INVALID_URL);
        d->check(d->url.hostName.empty());
        d->target = writtenTarget(url);
        if (d->url.portWritten)
            d->port = static_cast<std::uint16_t>(d->url.port);
        else
            d->port = inet::httpScheme(d->secure).defaultPort;
        d->connection = inet::InternetConnect(
            d->session, d->url.hostName, d->port, UserName ? UserName->c_str() : nullptr,
            Password ? Password->c_str() : nullptr, inet::kServiceHttp, 0);
        d->check(d->connection == nullptr);
        d->requestSent = d->credentialsPending = false;
    });
}

std::string HTTP::WinInetVersion()
{
    return d->run("WinInetVersion", [&] {
        inet::InternetVersionInfo version;
        std::uint32_t length = sizeof version;
        const bool ok = inet::InternetQueryOption(d->session, inet::kOptionVersion, &version,
                                                  &length);
        d->check(!ok);
        return std::to_string(version.major) + "." + std::to_string(version.minor);
    });
}

// --- Request and headers ---------------------------------------------------------------------

std::string HTTP::OpenRequest(sklHttpRequestType RequestVerbType, std::int32_t Flags)
{
    return d->run("OpenRequest", [&] {
        if (!d->session || !d->connection)
            d->cannotStart(std::string(kNotInitialized) +
                           " Please use the Connect method before calling MakeRequest.");
        d->verbType = RequestVerbType;
        const char* verb = nullptr;
        auto flags = static_cast<std::uint32_t>(Flags);
        switch (RequestVerbType) {
        case SKL_HTTP_REQUEST_TYPE_GET:
            verb = "GET";
            d->post = false;
            break;
        case SKL_HTTP_REQUEST_TYPE_POST:
            verb = "POST";
            d->post = true;
            flags = static_cast<std::uint32_t>(SKL_INTERNET_FLAG_RELOAD);
            break;
        case SKL_HTTP_REQUEST_TYPE_PUT:
            verb = "PUT";
            d->post = false;
            flags = SKL_INTERNET_FLAG_NO_CACHE_WRITE | SKL_INTERNET_FLAG_KEEP_CONNECTION;
            break;
        default:
            break;
        }
        if (d->secure)
            flags |= SKL_INTERNET_FLAG_SECURE;
        static const char* const anyType[] = {"*/*", nullptr};
        const char* const* acceptTypes =
            RequestVerbType == SKL_HTTP_REQUEST_TYPE_POST ? nullptr : anyType;
        // The request the new one replaces can no longer be reached: it is released, with
        // what it held, and its connection goes back to the session for the next request.
        if (d->request)
            inet::InternetCloseHandle(d->request);
        d->request = inet::HttpOpenRequest(d->connection, verb, d->target, nullptr, acceptTypes,
                                           flags);
        // The new request has not been sent, whatever the one it replaces went through, so a
        // QueryInfo, Download or HTML that follows sends it rather than reading an unsent request.
        d->requestSent = false;
        d->credentialsPending = false;
        d->check(d->request == nullptr);
        return std::string();
    });
}

bool HTTP::AddHeaders(const std::string& Header, std::int32_t RequestFlags)
{
    return d->run("AddHeaders", [&] {
        if (!d->hasRequestHandles())
            d->cannotStart(std::string(kNotInitialized) + " " + kUseConnectThenOpenRequest);
        if (!Header.empty()) {
            const std::string lines = Header + "\r\n";
            const bool ok = inet::HttpAddRequestHeaders(
                d->request, lines.c_str(), static_cast<std::uint32_t>(lines.size()),
                static_cast<std::uint32_t>(RequestFlags));
            d->check(!ok);
        }
        return true;
    });
}

bool HTTP::SendRequest(const std::optional<std::string>& OptionalData)
{
    return d->run("SendRequest", [&] {
        if (!d->hasRequestHandles())
            d->cannotStart(std::string(kNotInitialized) + " " + kUseConnectThenOpenRequest);
        d->credentialsPending = false;
        const bool ok = inet::HttpSendRequest(
            d->request, nullptr, 0, OptionalData ? OptionalData->data() : nullptr,
            OptionalData ? static_cast<std::uint32_t>(OptionalData->size()) : 0);
        d->check(!ok);
        d->requestSent = true;
        const auto status = numberOf(QueryInfo(SKL_HTTP_QUERY_STATUS_CODE, 0), 0);
        switch (status) {
        case SKL_HTTP_STATUS_MOVED:
        case SKL_HTTP_STATUS_REDIRECT:
        case SKL_HTTP_STATUS_REDIRECT_METHOD:
            d->redirect(QueryInfo(SKL_HTTP_QUERY_LOCATION).ToText());
            break;
        case SKL_HTTP_STATUS_DENIED:
        case SKL_HTTP_STATUS_PROXY_AUTH_REQ:
            if (inet::InternetErrorDlg(d->request) == inet::kForceRetry) {
                OpenRequest(static_cast<sklHttpRequestType>(d->verbType), 0);
                // The send counts as made, for the fresh request too: a query reads it unsent
                // (12019), as after a query's own send met the challenge, until the client
                // sends it.
                d->requestSent = true;
                d->credentialsPending = true;
            }
            break;
        default:
            break;
        }
        return true;
    });
}

Variant HTTP::QueryInfo(std::int32_t InfoLevel, const Variant& IgnoreErrAndReturnValueIfNull)
{
    const Variant& fallback = IgnoreErrAndReturnValueIfNull;
    return d->run("QueryInfo", [&]() -> Variant {
        try {
            if (!d->hasRequestHandles())
                d->cannotStart(kNotInitialized);
            // One send, and the request counts as sent: when credentials were entered at its
            // prompt, what is read is the fresh request that they left, which the client sends.
            // The query's own failure names the query, also after the reopening.
            if (!d->requestSent) {
                SendRequest();
                d->requestSent = true;
                d->begin("QueryInfo");
            }
            const auto level = static_cast<std::uint32_t>(InfoLevel);
            std::vector<char> buffer(kQueryBufferSize, '\0');
            std::uint32_t length = kQueryBufferSize - 1;
            std::uint32_t index = 0;
            const bool ok = inet::HttpQueryInfo(d->request, level, buffer.data(), &length, &index);
            if (!ok && inet::GetLastError() == inet::kInsufficientBuffer) {
                buffer.assign(std::max<std::uint32_t>(length, 1), '\0');
                index = 0;
                inet::HttpQueryInfo(d->request, level, buffer.data(), &length, &index);
            } else if (!ok && !fallback.IsMissing()) {
                // An absent header with a default given is no error: nothing is raised.
                return fallback;
            } else {
                d->check(!ok);
            }
            if (ok && (level & inet::kQueryFlagNumber)) {
                // 4 bytes, or 8 for a number past 32 bits (a length of 4 GiB or more).
                if (length == sizeof(std::uint64_t)) {
                    std::uint64_t wide = 0;
                    std::copy_n(buffer.data(), sizeof wide, reinterpret_cast<char*>(&wide));
                    return Variant(static_cast<std::int64_t>(
                        std::min<std::uint64_t>(wide, std::numeric_limits<std::int64_t>::max())));
                }
                std::uint32_t number = 0;
                std::copy_n(buffer.data(), sizeof number, reinterpret_cast<char*>(&number));
                return Variant(static_cast<std::int64_t>(number));
            }
            if (ok && (level & inet::kQueryFlagSystemTime)) {
                inet::FindData record;
                std::copy_n(buffer.data(), sizeof record.lastWriteTime,
                            reinterpret_cast<char*>(&record.lastWriteTime));
                const std::string text = fFileTimeToText(record, kTimeLastWritten);
                return text.empty() ? fallback : Variant(text);
            }
            const std::string value = fTrimAtNull(std::string(buffer.data(), buffer.size()));
            return value.empty() ? fallback : Variant(value);
        } catch (const Error&) {
            if (fallback.IsMissing())
                throw;
            return fallback;
        }
    });
}

std::string HTTP::HTTPPostHeaders() const
{
    return "Content-Type: application/x-www-form-urlencoded";
}

// --- Response text ---------------------------------------------------------------------------

// The body's length from its Content-Length, or fallback when the response gives none, or
// frames its body with a transfer coding: beside one, a Content-Length says nothing of the
// body (HTTP/1.1). A request that the first query could not send has no length either, and is
// not sent once more for it; nor has the fresh request that credentials entered at its prompt
// left.
std::int64_t HTTP::State::bodyLength(HTTP& self, std::int64_t fallback)
{
    const bool coded = !self.QueryInfo(SKL_HTTP_QUERY_TRANSFER_ENCODING, "").ToText().empty();
    if (coded || !requestSent)
        return fallback;
    return numberOf(self.QueryInfo(SKL_HTTP_QUERY_CONTENT_LENGTH, fallback), fallback);
}

// Credentials entered at the prompt of the last send opened a fresh request, which was not
// sent. It is sent once more, without asking again, before a body is read from it: the body is
// then the answer to those credentials, or the server's refusal of them (a 401 that QueryInfo
// reads), never a request in the wrong state.
void HTTP::State::sendWithEnteredCredentials()
{
    if (!credentialsPending)
        return;
    begin("SendRequest");
    credentialsPending = false;
    check(!inet::HttpSendRequest(request, nullptr, 0, nullptr, 0));
    requestSent = true;
}

std::uint32_t HTTP::State::sendSecureRequest(HTTP& self)
{
    const std::uint32_t securityFlags = kSecurityIgnoreRedirects;
    check(!inet::InternetSetOption(request, inet::kOptionSecurityFlags, &securityFlags,
                                   sizeof securityFlags));
    const auto sent = request;
    self.SendRequest();
    // Credentials entered at the prompt of the send have opened a fresh request that was not
    // sent: it has no status to read, and it is to be sent again.
    if (request != sent)
        return inet::kForceRetry;
    std::uint32_t status = 0;
    std::uint32_t length = sizeof status;
    std::uint32_t index = 0;
    check(!inet::HttpQueryInfo(request, inet::kQueryFlagNumber | SKL_HTTP_QUERY_STATUS_CODE,
                               &status, &length, &index));
    if (length == 0)
        return 0;
    if (status != SKL_HTTP_STATUS_DENIED && status != SKL_HTTP_STATUS_PROXY_AUTH_REQ)
        return 0;
    std::array<char, kSecureDrainSize> scratch{};
    std::uint32_t read = 0;
    do {
        read = 0;
        inet::InternetReadFile(request, scratch.data(), kSecureDrainSize, &read);
    } while (read > 0);
    return inet::InternetErrorDlg(request);
}

std::string HTTP::HTML()
{
    return d->run("HTML", [&] {
        if (!d->hasRequestHandles())
            d->cannotStart(std::string(kNotInitialized) + kUseConnectThenOpenRequest);
        // A POST was sent with its body by SendRequest; sending it again would lose that body.
        if (d->secure && !d->post) {
            auto answer = d->sendSecureRequest(*this);
            for (int calls = 1; answer == inet::kForceRetry && calls < kSecureSendCalls; ++calls)
                answer = d->sendSecureRequest(*this);
        }
        if (!d->post)
            SendRequest();
        // Credentials entered at that send's prompt: the answer to them is the one whose type
        // and length are read.
        d->sendWithEnteredCredentials();
        const std::string contentType = QueryInfo(SKL_HTTP_QUERY_CONTENT_TYPE, "").ToText();
        if (!contentType.empty() && !inet::ascii::containsIgnoringCase(contentType, "text/")) {
            const std::string saved = Download({}, lastPathPart(d->url.urlPath), false, {}, 0,
                                               kAllFiles, {});
            if (!saved.empty())
                d->statusChanged("Saved " + d->url.hostName + d->url.urlPath + " to " + saved +
                                 ".");
            return saved;
        }
        const std::int64_t length = d->bodyLength(*this, -1);
        d->size = sizeOf(length);
        if (!d->post)
            SendRequest();
        d->sendWithEnteredCredentials();
        BodyText text(length);
        std::int64_t total = 0;
        std::vector<char> buffer(kChunkSize);
        bool ok = false;
        std::uint32_t read = 0;
        do {
            std::fill(buffer.begin(), buffer.end(), '\0');
            read = 0;
            ok = inet::InternetReadFile(d->request, buffer.data(), kChunkSize, &read);
            d->check(!ok);
            if (read > 0) {
                text.append(buffer.data(), read);
                total += read;
                if (!d->post)
                    d->fileProgress(length > 0 ? exactFactor(total, length)
                                               : estimatedFactor(total));
            }
        } while (ok && read > 0);
        return text.take();
    });
}

std::string HTTP::Body()
{
    return d->run("Body", [&] {
        if (!d->hasRequestHandles())
            d->cannotStart(std::string(kNotInitialized) + " " + kUseConnectThenOpenRequest);
        // The length's query sends the request when it was not sent; nothing sends it again.
        const std::int64_t length = d->bodyLength(*this, 0);
        d->size = length == 0 ? 100 : sizeOf(length);
        d->sendWithEnteredCredentials();
        d->begin("Body");
        // The length is the server's word: it reserves no more than a bound ahead.
        BodyText body(std::min(length, kBodyReserveLimit));
        std::int64_t total = 0;
        std::vector<char> buffer(kChunkSize);
        for (;;) {
            std::uint32_t read = 0;
            const bool ok = inet::InternetReadFile(d->request, buffer.data(), kChunkSize, &read);
            d->check(!ok);
            body.append(buffer.data(), read);
            total += read;
            const bool ended = ok && read == 0;
            if (length > 0)
                d->fileProgress(roundedFactor(total, length));
            else
                d->fileProgress(ended ? 100.0f : estimatedFactor(total));
            if (!ok || ended)
                break;
        }
        return body.take();
    });
}

std::int32_t HTTP::Size() const
{
    return d->size;
}

// --- Download --------------------------------------------------------------------------------

std::string HTTP::Download(const std::string& FileName, const std::string& InitialFileName,
                           bool OverWriteIfPresent, const std::string& DialogTitle,
                           std::int32_t hWnd, const std::string& Filter,
                           const std::string& StartInDirectory, bool ResumeIfPresent)
{
    return d->run("Download", [&] {
        std::string fileName = FileName;
        // Going on, the file is known first: its length is the range to ask for.
        if (ResumeIfPresent) {
            if (fileName.empty())
                fileName = fShowFileDialog(InitialFileName, hWnd, DialogTitle, Filter, {},
                                           StartInDirectory, false);
            if (fileName.empty())
                quietStop();
            if (const auto held = LocalFile::lengthOf(fileName); held > 0)
                return d->resumeDownload(*this, fileName, held);
        }
        // A length of 0 or none is reported as 100 and read with an estimated progress.
        const std::int64_t length = d->bodyLength(*this, 0);
        d->size = length == 0 ? 100 : sizeOf(length);
        if (fileName.empty())
            fileName = fShowFileDialog(InitialFileName, hWnd, DialogTitle, Filter, {},
                                       StartInDirectory, false);
        if (fileName.empty())
            quietStop();
        // Going on takes a regular file only: a name that holds anything else (a dangling
        // link) is refused as it is without going on.
        if (!LocalFile::mayDownloadTo(fileName, OverWriteIfPresent, ResumeIfPresent))
            raiseError(SKL_ERROR_FILE_ALREADY_EXISTS, d->source,
                       "The file specified, '" + fileName + "'\r\n"
                       "already exists. Either delete the file before calling the 'Download' "
                       "method, or set the OverWriteIfPresent argument in the method call to "
                       "True.");
        LocalFile file;
        std::int32_t fileError = 0;
        if (!file.create(fileName, fileError,
                         OverWriteIfPresent || LocalFile::lengthOf(fileName) >= 0))
            raiseError(fileError, d->source, fSystemErrorText(fileError));
        d->sendWithEnteredCredentials();
        d->keepValidator(*this);
        d->saveBody(file, 0, length);
        return fileName;
    });
}

// Reads the body into file, which holds total bytes of the length-byte resource already
// (length 0: unknown), with a FileProgress after each piece; returns the bytes the file holds
// then. With end >= 0 the file never grows past end bytes: the first byte beyond stops the
// read, and end + 1 is returned.
std::int64_t HTTP::State::writeBody(LocalFile& file, std::int64_t total, std::int64_t length,
                                    std::int64_t end)
{
    std::int32_t fileError = 0;
    std::vector<char> buffer(kChunkSize);
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        std::uint32_t read = 0;
        const bool ok = inet::InternetReadFile(request, buffer.data(), kChunkSize, &read);
        check(!ok);
        const bool beyond = end >= 0 && read > end - total;
        const auto taken = beyond ? static_cast<std::size_t>(end - total) : read;
        std::size_t written = 0;
        if (!file.write(buffer.data(), taken, written, fileError))
            localFailedQuietly(fileError);
        total += static_cast<std::int64_t>(written);
        if (beyond)
            return end + 1;
        const bool ended = ok && read == 0;
        if (length > 0)
            fileProgress(roundedFactor(total, length));
        else
            fileProgress(ended ? 100.0f : estimatedFactor(total));
        if (!ok || ended)
            return total;
    }
}

// writeBody of the whole body, then the file closes.
void HTTP::State::saveBody(LocalFile& file, std::int64_t total, std::int64_t length)
{
    writeBody(file, total, length, -1);
    std::int32_t fileError = 0;
    if (!file.close(fileError))
        localFailedQuietly(fileError);
}

// Remembers the validator of the answer just received for its URL, or forgets the one kept
// when the answer has none. A weak ETag cannot stand in If-Range.
void HTTP::State::keepValidator(HTTP& self)
{
    if (!requestSent)
        return;
    std::string validator = self.QueryInfo(SKL_HTTP_QUERY_ETAG, "").ToText();
    if (validator.empty() || validator.starts_with("W/"))
        validator = self.QueryInfo(SKL_HTTP_QUERY_LAST_MODIFIED, "").ToText();
    if (validator.empty())
        validators.erase(requestUrl());
    else
        validators[requestUrl()] = std::move(validator);
}

// Whether the answer just received carries validator (kept by keepValidator): as its ETag
// when it is one (quoted), else as its Last-Modified date.
bool HTTP::State::answerHasValidator(HTTP& self, const std::string& validator)
{
    const auto level =
        validator.starts_with('"') ? SKL_HTTP_QUERY_ETAG : SKL_HTTP_QUERY_LAST_MODIFIED;
    return self.QueryInfo(level, "").ToText() == validator;
}

// Sends the request of a resumed download as HTTP/1.1 (a server may ignore a range asked
// for in HTTP/1.0), with the header lines given (an empty value removes a header), and again
// with the credentials entered at its prompt; false when it could not be sent without raising.
bool HTTP::State::sendResuming(HTTP& self, const std::string& lines)
{
    const inet::InternetVersionInfo http11{1, 1};
    const auto prepare = [&] {
        return inet::HttpAddRequestHeaders(
                   request, lines.c_str(), static_cast<std::uint32_t>(lines.size()),
                   static_cast<std::uint32_t>(SKL_HTTP_ADDREQ_FLAG_REPLACE |
                                              SKL_HTTP_ADDREQ_FLAG_ADD)) &&
               inet::InternetSetOption(request, inet::kOptionHttpVersion, &http11,
                                       sizeof http11);
    };
    if (check(!prepare()))
        return false;
    self.SendRequest();
    begin("Download");
    if (credentialsPending) {
        if (check(!prepare()))
            return false;
        sendWithEnteredCredentials();
        begin("Download");
    }
    return requestSent;
}

std::string HTTP::State::resumeDownload(HTTP& self, const std::string& fileName,
                                        std::int64_t offset)
{
    if (!hasRequestHandles())
        cannotStart(std::string(kNotInitialized) + " " + kUseConnectThenOpenRequest);
    const auto known = validators.find(requestUrl());
    const std::string validator = known == validators.end() ? std::string() : known->second;
    if (!sendResuming(self, "Range: bytes=" + std::to_string(offset) + "-\r\nIf-Range: " +
                                validator + "\r\n"))
        return fileName;
    const std::string kept = "; the local file '" + fileName + "' was left as it is.";
    auto status = numberOf(self.QueryInfo(SKL_HTTP_QUERY_STATUS_CODE, 0), 0);
    if (status == SKL_HTTP_STATUS_PARTIAL_CONTENT && !validator.empty() &&
        !answerHasValidator(self, validator)) {
        // A part of another version than the one the local part is of (a server or cache
        // that ignores If-Range): the whole resource is asked for again, as If-Range asks.
        if (!sendResuming(self, "Range:\r\nIf-Range:\r\n"))
            return fileName;
        status = numberOf(self.QueryInfo(SKL_HTTP_QUERY_STATUS_CODE, 0), 0);
        if (status == SKL_HTTP_STATUS_PARTIAL_CONTENT)
            cannotResume("The server sent a part of another version of the resource, and a "
                         "part again when asked for all of it" + kept);
    }
    const auto range =
        ContentRange::parse(self.QueryInfo(SKL_HTTP_QUERY_CONTENT_RANGE, "").ToText());
    const auto held = static_cast<std::uint64_t>(offset);
    switch (status) {
    case SKL_HTTP_STATUS_OK: {
        // The server sends the whole resource (it ignores ranges, or it changed since the
        // part was saved): the file is written again from its start.
        const std::int64_t length = bodyLength(self, 0);
        size = length == 0 ? 100 : sizeOf(length);
        LocalFile file;
        std::int32_t fileError = 0;
        if (!file.create(fileName, fileError))
            raiseError(fileError, source, fSystemErrorText(fileError));
        keepValidator(self);
        saveBody(file, 0, length);
        return fileName;
    }
    case SKL_HTTP_STATUS_PARTIAL_CONTENT:
        appendPart(self, fileName, offset, range, kept);
        return fileName;
    case kRangeNotSatisfiable:
        // Nothing lies past the bytes the file holds: it is whole when they are all there is.
        if (range && range->total && *range->total == held) {
            size = sizeOf(offset);
            fileProgress(100.0f);
            return fileName;
        }
        if (range && range->total && *range->total < held)
            cannotResume("The local file '" + fileName + "' holds " + std::to_string(offset) +
                         " bytes, more than the " + std::to_string(*range->total) +
                         " bytes of the resource. It was left as it is.");
        break;
    default:
        break;
    }
    cannotResume("The server answered " + std::to_string(status) +
                 " to the request for the bytes from " + std::to_string(offset) + " on" + kept);
}

// Appends the 206 answer's part to the local file of offset bytes. The part must be the rest
// of the resource, from byte offset to the last byte of the total it names, and its body (by
// its Content-Length, and as it arrives) exactly that range; else nothing is appended, or
// what was is taken back. A body that ends early leaves the bytes that came, as a cut
// download does, for the next resume.
void HTTP::State::appendPart(HTTP& self, const std::string& fileName, std::int64_t offset,
                             const std::optional<ContentRange>& range, const std::string& kept)
{
    const std::string from = std::to_string(offset);
    if (!range || !range->first || *range->first != static_cast<std::uint64_t>(offset))
        cannotResume("The server sent a part of the resource that does not begin at byte " +
                     from + kept);
    if (!range->total)
        cannotResume("The server sent a part of a resource whose length it does not name" +
                     kept);
    const std::string part = "bytes " + from + " to " + std::to_string(*range->last) + " of " +
                             std::to_string(*range->total);
    if (*range->last + 1 != *range->total)
        cannotResume("The server sent " + part + ", which does not end with the resource" + kept);
    const auto total = static_cast<std::int64_t>(*range->total);
    const std::int64_t carried = bodyLength(self, -1);
    if (carried >= 0 && carried != total - offset)
        cannotResume("The server sent " + part + " in a body of " + std::to_string(carried) +
                     " bytes" + kept);
    size = sizeOf(total);
    LocalFile file;
    std::int32_t fileError = 0;
    if (!file.openForAppending(fileName, fileError))
        raiseError(fileError, source, fSystemErrorText(fileError));
    const std::int64_t saved = writeBody(file, offset, total, total);
    if (saved > total) {
        if (!file.truncate(offset, fileError) || !file.close(fileError))
            raiseError(fileError, source, fSystemErrorText(fileError));
        cannotResume("The server sent more than the " + part + " it named" + kept);
    }
    if (!file.close(fileError))
        localFailedQuietly(fileError);
    if (saved < total)
        cannotResume("The server's " + part + " ended after byte " + std::to_string(saved - 1) +
                     "; the local file '" + fileName + "' holds the " + std::to_string(saved) +
                     " bytes that came.");
    keepValidator(self);
}

// --- Upload ----------------------------------------------------------------------------------

// The chunk goes from the file straight to the transfer, which reads it as it sends it.
void HTTP::State::writeUploadChunk(LocalFile& file, std::uint32_t count, std::uint32_t& written)
{
    bool ok = inet::InternetWriteFileFrom(request, file.descriptor(), count, &written);
    if (ok || inet::GetLastError() != inet::kForceRetry) {
        check(!ok);
        return;
    }
    for (int writes = 1; !ok && inet::GetLastError() == inet::kForceRetry;) {
        ok = inet::InternetWriteFileFrom(request, file.descriptor(), count, &written);
        if (++writes == kWritesPerChunk && !ok && inet::GetLastError() == inet::kForceRetry) {
            endUploadRequest();
            inet::SetLastError(inet::kForceRetry);
            check(true);
            return;
        }
    }
}

void HTTP::State::endUploadRequest()
{
    bool ok = inet::HttpEndRequest(request);
    if (ok || inet::GetLastError() != inet::kForceRetry) {
        // A request that could not be ended is reported here: a PUT reads nothing after it.
        check(!ok);
        return;
    }
    for (int calls = 0; calls < kEndRetries && !ok && inet::GetLastError() == inet::kForceRetry;
         ++calls)
        ok = inet::HttpEndRequest(request);
    // A repeated end that fails otherwise (a request already ended is refused) leaves the
    // server's demand standing.
    if (!ok) {
        inet::SetLastError(inet::kForceRetry);
        check(true);
    }
}

std::string HTTP::Upload(const std::string& FileName, bool, const std::string& DialogTitle,
                         std::int32_t hWnd, const std::string& Filter,
                         const std::string& StartInDirectory)
{
    return d->run("Upload", [&] {
        try {
            std::string fileName = FileName;
            if (fileName.empty())
                fileName = fShowFileDialog({}, hWnd, DialogTitle, Filter, {}, StartInDirectory,
                                           true);
            if (fileName.empty())
                quietStop();
            LocalFile file;
            std::int32_t fileError = 0;
            if (!file.openForReading(fileName, fileError))
                raiseError(fileError, d->source, fSystemErrorText(fileError));
            const std::int64_t length = file.length();
            const std::int64_t chunks = length / kChunkSize;
            const auto rest = static_cast<std::uint32_t>(length - chunks * kChunkSize);
            inet::InternetBuffers buffers;
            buffers.bufferTotal = static_cast<std::uint64_t>(length);
            d->check(
                !inet::HttpSendRequestEx(d->request, &buffers));
            // From here the request counts as sent: a QueryInfo after the upload reads its
            // answer instead of sending the request again without its body.
            d->requestSent = true;
            std::uint32_t written = 0;
            for (std::int64_t i = 1; i <= chunks; ++i) {
                d->writeUploadChunk(file, kChunkSize, written);
                d->fileProgress(roundedFactor(i * kChunkSize, length));
            }
            if (rest > 0) {
                d->writeUploadChunk(file, rest, written);
                d->fileProgress(100.0f);
            }
            // The end sends what is still queued from the local file: that file closes after it.
            d->endUploadRequest();
            file.close(fileError);
            if (!d->post)
                return std::string();
            std::string answer;
            std::array<char, kAnswerPieceSize> piece{};
            for (;;) {
                std::uint32_t read = 0;
                d->check(!inet::InternetReadFile(d->request, piece.data(), kAnswerPieceSize,
                                                 &read));
                if (read == 0)
                    break;
                answer += fTrimAtNull(std::string(piece.data(), read));
            }
            return answer;
        } catch (const Error& error) {
            if (error.Number() != SKL_ERROR_INTERNET_FORCE_RETRY)
                throw;
            d->statusChanged(resourceText(kResourceUploadRetry));
            return std::string();
        }
    });
}

// --- Dialog ----------------------------------------------------------------------------------

std::string HTTP::FileDialog(const std::string& InitialFileName, const std::string& DialogTitle,
                             const std::string& Filter, const std::string& DefaultExtension,
                             const std::string& StartInDirectory, bool OpenMode,
                             std::int32_t hWnd)
{
    return fShowFileDialog(InitialFileName, hWnd, DialogTitle, Filter, DefaultExtension,
                           StartInDirectory, OpenMode);
}

} // namespace Skiffline
