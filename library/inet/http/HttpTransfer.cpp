#include "HttpTransfer.h"

#include "../CurlGlobal.h"
#include "../ErrorCodes.h"
#include "../SessionHandle.h"
#include "../TlsPolicy.h"
#include "HttpText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace Skiffline::inet {

namespace {

constexpr long kEngineChunk = 64 * 1024;            // libcurl's own read and send chunk
constexpr std::size_t kMaxHeaderLine = 64 * 1024;
constexpr std::size_t kMaxHeaderBlock = 256 * 1024; // below libcurl's own limit, so ours decides

bool isBlankLine(std::string_view line)
{
    return line == "\r\n" || line == "\n";
}

// Whether the Content-Length headers of a header block (one header may list several values)
// all give the same number. The engine takes the last one, so differing ones would let the
// body end wherever the server pleased, a complete body cut short among them.
bool lengthsAgree(const HttpResponseHeaders& headers)
{
    std::optional<std::uint64_t> first;
    for (std::uint32_t i = 0; auto value = headers.value("Content-Length", i); ++i) {
        std::string_view rest = *value;
        while (!rest.empty()) {
            const auto comma = std::min(rest.find(','), rest.size());
            const auto item = HttpText::trim(rest.substr(0, comma));
            rest.remove_prefix(std::min(comma + 1, rest.size()));
            std::uint64_t number = 0;
            const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
            // What is no number at all the engine refuses itself.
            if (error != std::errc() || end != item.data() + item.size())
                continue;
            if (first && *first != number)
                return false;
            first = number;
        }
    }
    return true;
}

} // namespace

HttpTransfer::HttpTransfer(const Setup& setup)
    : m_serverCredentials(setup.server.has_value()), m_proxyCredentials(setup.proxy.has_value()),
      m_bodyBytes(setup.bodyBytes), m_bodyLength(setup.bodyLength)
{
    m_share = setup.share;
    m_driver = setup.driver;
    if (!m_driver || !m_driver->valid())
        return;
    // The easy handle the last exchange of the session left, with its caches.
    m_easy = m_driver->takeEasy();
    if (!m_easy)
        return;
    CURL* e = m_easy;
    curl_easy_setopt(e, CURLOPT_URL, setup.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                     static_cast<long>(setup.http11 ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(
                                                       1, setup.connectTimeout.count())));
    curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, kEngineChunk);
    // The connection the last request to this server left open is used again.
    if (m_share && m_share->handle())
        curl_easy_setopt(e, CURLOPT_SHARE, m_share->handle());

    if (setup.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (setup.hasBody) {
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(setup.bodyLength));
    }
    if (setup.method != "GET" && setup.method != "HEAD")
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, setup.method.c_str());
    else if (setup.hasBody)
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, setup.method.c_str());

    for (const auto& line : setup.headers)
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList);
    if (!setup.userAgent.empty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, setup.userAgent.c_str());

    if (setup.server) {
        curl_easy_setopt(e, CURLOPT_USERNAME, setup.server->userName.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, setup.server->password.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, setup.serverAuth);
    }
    if (setup.session)
        applySessionProxy(e, *setup.session);
    if (setup.proxy) {
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, setup.proxy->userName.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, setup.proxy->password.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    }
    applyTlsPolicy(e);

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &HttpTransfer::onDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);

    m_transfer = std::make_unique<Transfer>(
        *m_driver, m_easy,
        Transfer::Limits{setup.connectTimeout, setup.sendTimeout, setup.receiveTimeout},
        setup.cancel);
    m_transfer->receiveBody(false, kEngineChunk);
    if (setup.hasBody && setup.method != "HEAD") {
        if (m_bodyBytes)
            m_transfer->sendWhole(m_bodyBytes);
        else
            m_transfer->sendPushed(setup.bodyLength);
    }
    m_transfer->watchResponse();
}

HttpTransfer::~HttpTransfer()
{
    m_transfer.reset();
    if (m_driver)
        m_driver->giveBack(m_easy);
    curl_slist_free_all(m_headerList);
}

// --- libcurl's callbacks ------------------------------------------------------------------------

std::size_t HttpTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<HttpTransfer*>(self);
    const std::size_t n = size * count;
    t.m_transfer->noteActivity(n);
    if (t.m_blockComplete) {
        // A further response in the same exchange (after 1xx or an authentication round).
        t.m_lines.clear();
        t.m_blockSize = 0;
        t.m_blockComplete = false;
        t.m_waitingForAuthRetry = false;
    }
    t.m_blockSize += n;
    if (n > kMaxHeaderLine || t.m_blockSize > kMaxHeaderBlock) {
        t.m_transfer->stopWith(kInvalidServerResponse);
        return 0;
    }
    t.m_lines.emplace_back(data, n);
    if (!isBlankLine(t.m_lines.back()))
        return n;
    // A block that frames its body ambiguously is no response.
    if (!lengthsAgree(HttpResponseHeaders(t.m_lines))) {
        t.m_transfer->stopWith(kInvalidServerResponse);
        return 0;
    }
    t.m_blockComplete = true;
    long code = 0;
    curl_easy_getinfo(t.m_easy, CURLINFO_RESPONSE_CODE, &code);
    // An interim response leaves the response clock running, and is never the response.
    t.m_blockInterim = code >= 100 && code < 200;
    if (t.m_blockInterim)
        return n;
    // With credentials at hand the engine may answer this challenge itself; the response is
    // final only when its body begins or the exchange ends.
    if ((code == 401 && t.m_serverCredentials) || (code == 407 && t.m_proxyCredentials)) {
        t.m_waitingForAuthRetry = true;
        return n;
    }
    t.markHeadersFinal();
    return n;
}

void HttpTransfer::markHeadersFinal()
{
    if (m_headersFinal || !m_blockComplete || m_blockInterim)
        return;
    m_headersFinal = true;
    m_response = HttpResponseHeaders(m_lines);
    m_transfer->responseArrived();
}

int HttpTransfer::onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self)
{
    if (type != CURLINFO_HEADER_OUT)
        return 0;
    auto& t = *static_cast<HttpTransfer*>(self);
    std::vector<std::string> lines;
    std::string_view block(data, size);
    while (!block.empty()) {
        const auto end = block.find('\n');
        const auto take = end == std::string_view::npos ? block.size() : end + 1;
        lines.emplace_back(block.substr(0, take));
        block.remove_prefix(take);
    }
    t.m_requestSent = HttpResponseHeaders(std::move(lines));
    t.m_requestOut = true;
    t.m_transfer->requestSent();
    return 0;
}

// --- driving ------------------------------------------------------------------------------------

template <class Ready>
bool HttpTransfer::drive(Ready ready)
{
    if (!m_transfer->done())
        m_transfer->drive([&] {
            // The body's first byte makes the last complete header block final.
            if (m_transfer->bodyBytesReceived() > 0)
                markHeadersFinal();
            return ready();
        });
    settle();
    return ready();
}

void HttpTransfer::settle()
{
    if (m_settled || !m_transfer->done())
        return;
    m_settled = true;
    const CURLcode result = m_transfer->curlCode();
    if (m_transfer->stopped())
        m_error = m_transfer->error();
    else if (result == CURLE_OUT_OF_MEMORY && !m_headersFinal)
        m_error = kInvalidServerResponse; // libcurl's own refusal of a header line past its limit
    else if (result != CURLE_OK)
        m_error = m_transfer->error();
    else if (!m_blockComplete)
        m_error = kInvalidServerResponse;
    // The last complete header block is the response, also when the exchange failed after it
    // (a short body, a body that cannot be sent again).
    markHeadersFinal();
}

// --- operations ---------------------------------------------------------------------------------

Status HttpTransfer::begin()
{
    if (!m_transfer)
        return Status::error(kInternalError);
    if (!m_transfer->start())
        return Status::error(m_transfer->error());
    drive([this] { return m_requestOut || m_transfer->sendAsked(); });
    // A fast peer may answer and end the whole exchange within this first drive. A failure
    // after a complete response (a body cut short) belongs to the reads of that body, not to
    // the send.
    if (m_transfer->done() && m_error && !m_headersFinal)
        return Status::error(m_error);
    return {};
}

Status HttpTransfer::awaitResponse()
{
    drive([this] { return m_headersFinal; });
    if (m_headersFinal)
        return {};
    return Status::error(m_error ? m_error : kInvalidServerResponse);
}

Status HttpTransfer::write(const void* data, std::uint32_t size, std::uint32_t* written)
{
    return pushBody(size, written,
                    [&] { return m_transfer->push(static_cast<const char*>(data), size); });
}

Status HttpTransfer::writeFrom(int fd, std::uint32_t size, std::uint32_t* written)
{
    return pushBody(size, written, [&] { return m_transfer->pushFrom(fd, size); });
}

template <class Push>
Status HttpTransfer::pushBody(std::uint32_t size, std::uint32_t* written, Push push)
{
    *written = 0;
    if (m_bodyBytes)
        return Status::error(kIncorrectHandleState);
    settle();
    const auto refused = [this] {
        const long status = m_headersFinal ? m_response.statusCode() : 0;
        return Status::error(status == 401 || status == 407
                                 ? kForceRetry
                                 : (m_error ? m_error : kConnectionAborted));
    };
    if (m_transfer->done())
        return refused();
    if (size > m_bodyLength - m_transfer->pushed())
        return Status::error(kInvalidParameter);
    const bool taken = push();
    settle();
    if (!taken)
        return refused();
    *written = size;
    return {};
}

Status HttpTransfer::finishBody()
{
    settle();
    // A server that asked for credentials before it took the whole body wants it again.
    if (m_transfer->done() && m_headersFinal &&
        (m_response.statusCode() == 401 || m_response.statusCode() == 407))
        return Status::error(kForceRetry);
    if (!m_bodyBytes && m_transfer->pushed() != m_bodyLength)
        return Status::error(kIncorrectHandleState);
    return awaitResponse();
}

Status HttpTransfer::read(void* buffer, std::uint32_t size, std::uint32_t* read)
{
    *read = static_cast<std::uint32_t>(m_transfer->read(static_cast<char*>(buffer), size));
    settle();
    // A cancel can end a body that had arrived whole, after the exchange settled.
    if (!m_error && m_transfer->stopped())
        m_error = m_transfer->error();
    if (*read == 0 && size > 0 && m_error)
        return Status::error(m_error);
    return {};
}

} // namespace Skiffline::inet
