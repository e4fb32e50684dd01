#include "HttpTransfer.h"

#include "../CurlGlobal.h"
#include "../ErrorCodes.h"
#include "../LastError.h"
#include "../SessionHandle.h"
#include "HttpText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace Skiffline::inet {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBufferSize = 256 * 1024;     // pause/resume threshold on each side
constexpr long kEngineChunk = 64 * 1024;            // libcurl's own read and send chunk
constexpr std::size_t kMaxHeaderLine = 64 * 1024;
constexpr std::size_t kMaxHeaderBlock = 256 * 1024; // below libcurl's own limit, so ours decides

// OpenSSL's X509 verification results that have an Internet code of their own.
std::uint32_t errorOfVerifyResult(long result)
{
    switch (result) {
    case 0:  // chain fine: libcurl's own host-name check refused the certificate
    case 1:  // libcurl's "not verified yet": its host-name check runs before the chain's result
    case 62: // X509_V_ERR_HOSTNAME_MISMATCH
    case 64: // X509_V_ERR_IP_ADDRESS_MISMATCH
        return kCertNameInvalid;
    case 9:  // X509_V_ERR_CERT_NOT_YET_VALID
    case 10: // X509_V_ERR_CERT_HAS_EXPIRED
        return kCertDateInvalid;
    case 2:  // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
    case 18: // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
    case 19: // X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
    case 20: // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
    case 21: // X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE
        return kInvalidCa;
    default:
        return kSecurityChannelError;
    }
}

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
    : m_stallTimeout(std::max(setup.stallTimeout, std::chrono::milliseconds(1))),
      m_serverCredentials(setup.server.has_value()), m_proxyCredentials(setup.proxy.has_value()),
      m_bodyBytes(setup.bodyBytes), m_bodyLength(setup.bodyLength)
{
    ensureCurlInitialized();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    if (!m_multi || !m_easy)
        return;
    CURL* e = m_easy;
    curl_easy_setopt(e, CURLOPT_URL, setup.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(
                                                       1, setup.connectTimeout.count())));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kEngineChunk);
    curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, kEngineChunk);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorText);

    if (setup.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (setup.hasBody) {
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(setup.bodyLength));
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &HttpTransfer::onSend);
        curl_easy_setopt(e, CURLOPT_READDATA, this);
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &HttpTransfer::onSeek);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, this);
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
    // Certificates are checked against the system store, or OpenSSL's own variables when
    // they are set (libcurl's built-in bundle path would otherwise hide them).
    if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
        curl_easy_setopt(e, CURLOPT_CAINFO, file);
    if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir)
        curl_easy_setopt(e, CURLOPT_CAPATH, dir);

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &HttpTransfer::onDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
}

HttpTransfer::~HttpTransfer()
{
    if (m_multi && m_easy && m_started)
        curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy)
        curl_easy_cleanup(m_easy);
    if (m_multi)
        curl_multi_cleanup(m_multi);
    curl_slist_free_all(m_headerList);
}

// --- engine callbacks ---------------------------------------------------------------------------

std::size_t HttpTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<HttpTransfer*>(self);
    const std::size_t n = size * count;
    t.m_lastProgress = Clock::now();
    if (t.m_blockComplete) {
        // A further response in the same exchange (after 1xx or an authentication round).
        t.m_lines.clear();
        t.m_blockSize = 0;
        t.m_blockComplete = false;
        t.m_waitingForAuthRetry = false;
    }
    t.m_blockSize += n;
    if (n > kMaxHeaderLine || t.m_blockSize > kMaxHeaderBlock) {
        t.m_callbackError = kInvalidServerResponse;
        return 0;
    }
    t.m_lines.emplace_back(data, n);
    if (!isBlankLine(t.m_lines.back()))
        return n;
    // A block that frames its body ambiguously is no response.
    if (!lengthsAgree(HttpResponseHeaders(t.m_lines))) {
        t.m_callbackError = kInvalidServerResponse;
        return 0;
    }
    t.m_blockComplete = true;
    long code = 0;
    curl_easy_getinfo(t.m_easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200)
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
    if (m_headersFinal || !m_blockComplete)
        return;
    m_headersFinal = true;
    m_response = HttpResponseHeaders(m_lines);
}

std::size_t HttpTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<HttpTransfer*>(self);
    const std::size_t n = size * count;
    if (t.m_callbackError)
        return 0;
    t.markHeadersFinal();
    if (t.m_in.size() - t.m_inOffset >= kBufferSize) {
        t.m_receivePaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    t.m_in.append(data, n);
    t.m_lastProgress = Clock::now();
    return n;
}

std::size_t HttpTransfer::onSend(char* buffer, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<HttpTransfer*>(self);
    const std::size_t room = size * count;
    t.m_sendAsked = true;
    if (t.m_bodyBytes) {
        const auto left = static_cast<std::size_t>(t.m_bodyBytes->size() - t.m_bodyOffset);
        const std::size_t n = std::min(room, left);
        std::memcpy(buffer, t.m_bodyBytes->data() + t.m_bodyOffset, n);
        t.m_bodyOffset += n;
        t.m_lastProgress = Clock::now();
        return n;
    }
    const std::size_t buffered = t.m_out.size() - t.m_outOffset;
    if (buffered == 0) {
        if (t.m_taken >= t.m_bodyLength)
            return 0;
        t.m_sendPaused = true;
        return CURL_READFUNC_PAUSE;
    }
    const std::size_t n = std::min(room, buffered);
    std::memcpy(buffer, t.m_out.data() + t.m_outOffset, n);
    t.m_outOffset += n;
    t.m_taken += n;
    if (t.m_outOffset == t.m_out.size()) {
        t.m_out.clear();
        t.m_outOffset = 0;
    }
    t.m_lastProgress = Clock::now();
    return n;
}

int HttpTransfer::onSeek(void* self, curl_off_t offset, int origin)
{
    // Only a body held whole can be sent again (a redirect, an authentication round).
    auto& t = *static_cast<HttpTransfer*>(self);
    if (!t.m_bodyBytes || origin != SEEK_SET || offset < 0 ||
        static_cast<std::uint64_t>(offset) > t.m_bodyBytes->size())
        return CURL_SEEKFUNC_CANTSEEK;
    t.m_bodyOffset = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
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
    t.m_lastProgress = Clock::now();
    return 0;
}

// --- driving ------------------------------------------------------------------------------------

template <class Ready>
bool HttpTransfer::drive(Ready ready)
{
    const auto start = Clock::now();
    while (!ready() && !m_done) {
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            failTransfer(kInternalError);
            break;
        }
        takeMessages();
        if (ready() || m_done)
            break;
        const auto now = Clock::now();
        const auto quietSince = std::max(m_lastProgress, start);
        if (now - quietSince >= m_stallTimeout) {
            failTransfer(kTimeout);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_stallTimeout - (now - quietSince));
        const int waitMs = static_cast<int>(std::clamp<long long>(left.count(), 1, 200));
        curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr);
    }
    return ready();
}

void HttpTransfer::takeMessages()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != m_easy)
            continue;
        m_done = true;
        m_result = message->data.result;
        if (m_result != CURLE_OK)
            m_error = errorOf(m_result);
        else if (!m_blockComplete)
            m_error = kInvalidServerResponse;
        // The last complete header block is the response, also when the exchange failed
        // after it (a short body, a body that cannot be sent again).
        markHeadersFinal();
    }
}

bool HttpTransfer::failTransfer(std::uint32_t code)
{
    if (!m_done) {
        m_done = true;
        m_error = code;
        if (m_started)
            curl_multi_remove_handle(m_multi, m_easy);
        m_started = false;
    }
    return fail(m_error ? m_error : code);
}

std::uint32_t HttpTransfer::errorOf(CURLcode code) const
{
    if (m_callbackError)
        return m_callbackError;
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verify = 0;
        curl_easy_getinfo(m_easy, CURLINFO_SSL_VERIFYRESULT, &verify);
        return errorOfVerifyResult(verify);
    }
    case CURLE_UNSUPPORTED_PROTOCOL: // only http and https are asked for: a reply that is not HTTP
        return kInvalidServerResponse;
    case CURLE_SEND_FAIL_REWIND: // the server wants the pushed body again
        return kForceRetry;
    case CURLE_OUT_OF_MEMORY: // libcurl's own refusal of a header line beyond its limit
        return m_headersFinal ? internetErrorFromCurl(code) : kInvalidServerResponse;
    default:
        return internetErrorFromCurl(code);
    }
}

void HttpTransfer::resume()
{
    const int mask = (m_receivePaused ? CURLPAUSE_RECV : 0) | (m_sendPaused ? CURLPAUSE_SEND : 0);
    curl_easy_pause(m_easy, mask);
}

// --- operations ---------------------------------------------------------------------------------

bool HttpTransfer::begin()
{
    if (!m_multi || !m_easy)
        return fail(kInternalError);
    m_lastProgress = Clock::now();
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
        return fail(kInternalError);
    m_started = true;
    drive([this] { return m_requestOut || m_sendAsked; });
    // A fast peer may answer and end the whole exchange within this first drive. A failure
    // after a complete response (a body cut short) belongs to the reads of that body, not to
    // the send.
    if (m_done && m_error && !m_headersFinal)
        return fail(m_error);
    return true;
}

bool HttpTransfer::awaitResponse()
{
    drive([this] { return m_headersFinal; });
    if (m_headersFinal)
        return true;
    return fail(m_error ? m_error : kInvalidServerResponse);
}

bool HttpTransfer::write(const void* data, std::uint32_t size, std::uint32_t* written)
{
    *written = 0;
    if (m_bodyBytes)
        return fail(kIncorrectHandleState);
    if (m_done) {
        const long status = m_headersFinal ? m_response.statusCode() : 0;
        if (status == 401 || status == 407)
            return fail(kForceRetry);
        return fail(m_error ? m_error : kConnectionAborted);
    }
    if (size > m_bodyLength - m_pushed)
        return fail(kInvalidParameter);
    m_out.append(static_cast<const char*>(data), size);
    m_pushed += size;
    *written = size;
    if (m_out.size() - m_outOffset < kBufferSize && m_pushed < m_bodyLength)
        return true;
    // The buffer is full (or holds the end of the body): let the engine take it.
    if (m_sendPaused) {
        m_sendPaused = false;
        resume();
    }
    drive([this] { return m_out.size() == m_outOffset; });
    if (m_out.size() == m_outOffset)
        return true;
    *written = 0;
    const long status = m_headersFinal ? m_response.statusCode() : 0;
    if (status == 401 || status == 407)
        return fail(kForceRetry);
    return fail(m_error ? m_error : kConnectionAborted);
}

bool HttpTransfer::finishBody()
{
    // A server that asked for credentials before it took the whole body wants it again.
    if (m_done && m_headersFinal &&
        (m_response.statusCode() == 401 || m_response.statusCode() == 407))
        return fail(kForceRetry);
    if (!m_bodyBytes && m_pushed != m_bodyLength)
        return fail(kIncorrectHandleState);
    if (m_sendPaused) {
        m_sendPaused = false;
        resume();
    }
    return awaitResponse();
}

bool HttpTransfer::read(void* buffer, std::uint32_t size, std::uint32_t* read)
{
    *read = 0;
    for (;;) {
        const std::size_t buffered = m_in.size() - m_inOffset;
        if (buffered > 0 || size == 0) {
            const std::size_t n = std::min<std::size_t>(size, buffered);
            std::memcpy(buffer, m_in.data() + m_inOffset, n);
            m_inOffset += n;
            if (m_inOffset == m_in.size()) {
                m_in.clear();
                m_inOffset = 0;
            }
            *read = static_cast<std::uint32_t>(n);
            return true;
        }
        if (m_done)
            return m_error ? fail(m_error) : true;
        if (m_receivePaused) {
            m_receivePaused = false;
            resume();
        }
        drive([this] { return m_in.size() > m_inOffset; });
    }
}

} // namespace Skiffline::inet
