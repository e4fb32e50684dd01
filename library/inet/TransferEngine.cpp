#include "TransferEngine.h"

#include "CancelToken.h"
#include "ErrorCodes.h"
#include "FileRead.h"
#include "TlsPolicy.h"

#include <algorithm>
#include <cstring>

namespace Skiffline::inet {

TransferEngine::TransferEngine(CURLM* multi, CURL* easy, Limits limits, CancelToken* token)
    : m_multi(multi), m_easy(easy), m_limits(limits), m_token(token)
{
    m_limits.connect = std::max(m_limits.connect, std::chrono::milliseconds(1));
    m_limits.send = std::max(m_limits.send, std::chrono::milliseconds(1));
    m_limits.receive = std::max(m_limits.receive, std::chrono::milliseconds(1));
    if (m_token)
        m_token->attach(m_multi);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferEngine::onReceive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

TransferEngine::~TransferEngine()
{
    finish();
    if (m_token)
        m_token->detach(m_multi);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_SEEKDATA, nullptr);
}

// --- set-up -------------------------------------------------------------------------------------

std::unique_ptr<TransferEngine> TransferEngine::beginExchange(CURLM* multi, CURL* easy,
                                                              Exchange exchange, bool text,
                                                              long chunk, Limits limits,
                                                              CancelToken* token,
                                                              TransferEngine*& running)
{
    curl_easy_setopt(easy, CURLOPT_UPLOAD, exchange == Exchange::Upload ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_NOBODY, exchange == Exchange::Commands ? 1L : 0L);
    auto engine = std::make_unique<TransferEngine>(multi, easy, limits, token);
    if (exchange == Exchange::Upload)
        engine->sendPushed(std::nullopt);
    else
        engine->receiveBody(text, chunk);
    running = engine.get();
    if (engine->start())
        engine->drive([&] { return engine->bodyStarted() || engine->sendAsked(); });
    return engine;
}

void TransferEngine::receiveBody(bool text, long chunk)
{
    m_text = text;
    curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, text ? kTextChunk : chunk);
}

void TransferEngine::sendWhole(const std::string* body)
{
    sendPushed(body->size());
    m_whole = body;
}

void TransferEngine::sendPushed(std::optional<std::uint64_t> length)
{
    m_sendBody = true;
    m_sendLength = length;
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, &TransferEngine::onSend);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, this);
    // onSeek rewinds only a body held whole; a pushed one cannot be sent again.
    curl_easy_setopt(m_easy, CURLOPT_SEEKFUNCTION, &TransferEngine::onSeek);
    curl_easy_setopt(m_easy, CURLOPT_SEEKDATA, this);
}

bool TransferEngine::start()
{
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) {
        m_done = true;
        m_reason = kInternalError;
        return false;
    }
    m_added = true;
    return true;
}

void TransferEngine::finish()
{
    if (!m_added)
        return;
    m_added = false;
    curl_multi_remove_handle(m_multi, m_easy);
}

// --- driving ------------------------------------------------------------------------------------

bool TransferEngine::cancelledNow()
{
    if (!m_token || !m_token->cancelled())
        return false;
    if (!m_done) {
        cutOff(kOperationCancelled);
        return true;
    }
    // An exchange that ended with bytes the caller has not read yet ends at the cancel too,
    // rather than seeming to end where the caller stopped reading.
    if (buffered() == 0 || m_reason)
        return false;
    m_reason = kOperationCancelled;
    m_in.clear();
    m_inHead = 0;
    return true;
}

bool TransferEngine::perform()
{
    if (cancelledNow())
        return false;
    int running = 0;
    if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
        cutOff(kInternalError);
        return false;
    }
    takeMessages();
    return !m_done;
}

bool TransferEngine::wait(Clock::time_point& mark)
{
    if (cancelledNow())
        return false;
    curl_multi_poll(m_multi, nullptr, 0, nextWaitMs(), nullptr);
    const auto now = Clock::now();
    account(now - mark);
    mark = now;
    if (clockExpired()) {
        cutOff(kTimeout);
        return false;
    }
    return true;
}

void TransferEngine::runToEnd()
{
    while (!m_done) {
        // A caller that runs to the end does not want the rest.
        m_in.clear();
        m_inHead = 0;
        if (m_receivePaused)
            resume(true);
        if (m_sendPaused)
            resume(false);
        auto mark = Clock::now();
        if (perform())
            wait(mark);
    }
}

void TransferEngine::takeMessages()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
            m_done = true;
            m_result = message->data.result;
        }
    }
}

void TransferEngine::cutOff(std::uint32_t reason)
{
    if (m_done)
        return;
    m_done = true;
    m_reason = reason;
    if (m_added) {
        m_added = false;
        curl_multi_remove_handle(m_multi, m_easy);
    }
}

void TransferEngine::resumeSend()
{
    if (m_sendPaused)
        resume(false);
}

void TransferEngine::resume(bool receiveSide)
{
    (receiveSide ? m_receivePaused : m_sendPaused) = false;
    const int mask = (m_receivePaused ? CURLPAUSE_RECV : 0) | (m_sendPaused ? CURLPAUSE_SEND : 0);
    // libcurl may hand over held-back data from inside this call.
    curl_easy_pause(m_easy, mask);
}

// --- the clock ----------------------------------------------------------------------------------

void TransferEngine::noteActivity(std::size_t bytes) noexcept
{
    if (!m_alive) {
        m_alive = true;
        m_window = {};
        m_windowBytes = 0;
    }
    m_quiet = {};
    m_windowBytes += bytes;
}

void TransferEngine::requestSent() noexcept
{
    noteActivity(0);
    if (!m_sendLength || sendEnded())
        armResponseClock();
}

void TransferEngine::armResponseClock() noexcept
{
    if (m_watchResponse && !m_responseDone && !m_responseClock) {
        m_responseClock = true;
        m_responseWait = {};
    }
}

void TransferEngine::account(Clock::duration waited) noexcept
{
    m_quiet += waited;
    if (m_alive)
        m_window += waited;
    if (m_responseClock)
        m_responseWait += waited;
}

std::chrono::milliseconds TransferEngine::phaseLimit() const noexcept
{
    const bool sending = m_sendBody && !sendEnded() && !m_responseDone;
    return sending ? m_limits.send : m_limits.receive;
}

TransferEngine::Clock::duration TransferEngine::stallLimit() const noexcept
{
    return m_alive ? Clock::duration(phaseLimit()) : m_limits.connect + phaseLimit();
}

bool TransferEngine::clockExpired() noexcept
{
    if (m_quiet >= stallLimit())
        return true;
    if (m_responseClock && m_responseWait >= m_limits.receive)
        return true;
    const auto window = phaseLimit();
    if (m_alive && m_window >= window) {
        const auto floor = kLowSpeedFloor * static_cast<std::uint64_t>(window.count()) / 1000;
        if (m_windowBytes < floor)
            return true;
        m_window = {};
        m_windowBytes = 0;
    }
    return false;
}

int TransferEngine::nextWaitMs() const noexcept
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    Clock::duration left = stallLimit() - m_quiet;
    if (m_alive)
        left = std::min(left, Clock::duration(phaseLimit()) - m_window);
    if (m_responseClock)
        left = std::min(left, Clock::duration(m_limits.receive) - m_responseWait);
    // Rounded up, so that the wait reaches the limit; libcurl's own timers end it earlier.
    const auto ms = duration_cast<milliseconds>(left + milliseconds(1) - Clock::duration(1));
    return static_cast<int>(std::clamp<long long>(ms.count(), 1, 1000));
}

// --- the body -----------------------------------------------------------------------------------

std::size_t TransferEngine::onReceive(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& e = *static_cast<TransferEngine*>(self);
    const std::size_t n = size * count;
    if (e.m_reason)
        return 0;
    if (!e.m_text && e.buffered() >= kBufferLimit) {
        e.m_receivePaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (e.buffered() == 0) {
        e.m_in.clear();
        e.m_inHead = 0;
    }
    e.m_in.append(data, n);
    e.m_received += n;
    e.m_bodyStarted = true;
    e.noteActivity(n);
    return n;
}

std::size_t TransferEngine::read(char* out, std::size_t size)
{
    // A cancel ends the body before its next piece, also one already buffered.
    if (cancelledNow())
        return 0;
    std::size_t done = 0;
    while (done < size) {
        const std::size_t n = std::min(size - done, buffered());
        if (n > 0) {
            std::memcpy(out + done, m_in.data() + m_inHead, n);
            m_inHead += n;
            done += n;
            if (m_inHead == m_in.size()) {
                m_in.clear();
                m_inHead = 0;
            }
            continue;
        }
        if (m_done)
            break;
        if (m_receivePaused)
            resume(true);
        if (buffered() == 0)
            drive([this] { return buffered() > 0; });
    }
    return done;
}

bool TransferEngine::sendEnded() const noexcept
{
    return m_sendLength ? m_taken >= *m_sendLength : m_sendComplete;
}

std::size_t TransferEngine::onSend(char* buffer, std::size_t size, std::size_t count, void* self)
{
    auto& e = *static_cast<TransferEngine*>(self);
    const std::size_t room = size * count;
    e.m_sendAsked = true;
    if (e.m_reason)
        return CURL_READFUNC_ABORT;
    if (e.m_whole) {
        const auto left = static_cast<std::size_t>(e.m_whole->size() - e.m_wholeOffset);
        const std::size_t n = std::min(room, left);
        std::memcpy(buffer, e.m_whole->data() + e.m_wholeOffset, n);
        e.m_wholeOffset += n;
        e.m_taken = e.m_wholeOffset;
        e.m_bodyStarted = true;
        e.noteActivity(n);
        if (e.sendEnded())
            e.armResponseClock();
        return n;
    }
    if (e.m_fdQueued > 0 && e.m_out.size() == e.m_outHead) {
        const std::size_t n = e.readQueuedFile(buffer, room);
        if (n == 0)
            return CURL_READFUNC_ABORT;
        e.m_taken += n;
        e.m_bodyStarted = true;
        e.noteActivity(n);
        return n;
    }
    const std::size_t queued = e.m_out.size() - e.m_outHead;
    if (queued == 0) {
        if (e.sendEnded()) {
            e.armResponseClock();
            return 0;
        }
        e.m_sendPaused = true;
        return CURL_READFUNC_PAUSE;
    }
    const std::size_t n = std::min(room, queued);
    std::memcpy(buffer, e.m_out.data() + e.m_outHead, n);
    e.m_outHead += n;
    e.m_taken += n;
    if (e.m_outHead == e.m_out.size()) {
        e.m_out.clear();
        e.m_outHead = 0;
    }
    e.m_bodyStarted = true;
    e.noteActivity(n);
    return n;
}

int TransferEngine::onSeek(void* self, curl_off_t offset, int origin)
{
    // Only a body held whole can be sent again (a redirect, an authentication round); the
    // answer to the first sending is then no longer awaited.
    auto& e = *static_cast<TransferEngine*>(self);
    // A pushed body that has not begun may be placed at an offset of its source (an upload
    // that goes on after the bytes the server holds): the caller pushes from there.
    if (!e.m_whole && origin == SEEK_SET && offset >= 0 && e.m_pushed == 0 && e.m_taken == 0)
        return CURL_SEEKFUNC_OK;
    if (!e.m_whole || origin != SEEK_SET || offset < 0 ||
        static_cast<std::uint64_t>(offset) > e.m_whole->size())
        return CURL_SEEKFUNC_CANTSEEK;
    e.m_wholeOffset = static_cast<std::uint64_t>(offset);
    e.m_taken = e.m_wholeOffset;
    e.m_responseClock = false;
    return CURL_SEEKFUNC_OK;
}

bool TransferEngine::push(const char* data, std::size_t size)
{
    if (m_done || cancelledNow())
        return false;
    // Bytes queued from a file go first.
    if (m_fdQueued > 0 && !(resumeSend(), drive([this] { return sendDrained(); })))
        return false;
    if (sendDrained()) {
        m_out.clear();
        m_outHead = 0;
    }
    m_out.append(data, size);
    m_pushed += size;
    return sendQueued();
}

bool TransferEngine::pushFrom(int fd, std::size_t size)
{
    if (m_done || cancelledNow())
        return false;
    // Bytes queued before go first.
    if (m_out.size() != m_outHead && !(resumeSend(), drive([this] { return sendDrained(); })))
        return false;
    m_fd = fd;
    m_fdQueued += size;
    m_pushed += size;
    return sendQueued();
}

bool TransferEngine::sendQueued()
{
    const bool last = m_sendLength && m_pushed >= *m_sendLength;
    if ((m_out.size() - m_outHead) + m_fdQueued < kBufferLimit && !last)
        return true;
    // Full (or holding the end of the body): let libcurl take all of it before more is
    // queued, so that the buffer fills again from its front.
    resumeSend();
    return drive([this] { return sendDrained(); });
}

std::size_t TransferEngine::readQueuedFile(char* buffer, std::size_t room)
{
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(room, m_fdQueued));
    if (const auto error = readExactly(m_fd, buffer, n)) {
        stopWith(error);
        return 0;
    }
    m_fdQueued -= n;
    return n;
}

void TransferEngine::stopWith(std::uint32_t code) noexcept
{
    if (!m_reason)
        m_reason = code;
}

// --- results ------------------------------------------------------------------------------------

std::uint32_t TransferEngine::error() const
{
    if (m_reason)
        return m_reason;
    return errorOf(m_result, m_easy);
}

std::uint32_t TransferEngine::errorOf(CURLcode code, CURL* easy)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_PEER_FAILED_VERIFICATION:
        return certificateError(easy);
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Every URL the layer hands over has a scheme its handle allows: libcurl says this of
        // a reply in no protocol it speaks (an HTTP/0.9 answer).
        return kInvalidServerResponse;
    case CURLE_URL_MALFORMAT:
        return kInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kNameNotResolved;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kProxyUnreachable;
    case CURLE_COULDNT_CONNECT:
        return kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT: // an active data connection that the server never made
        return kTimeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return kConnectionAborted;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return kConnectionReset;
    case CURLE_SEND_FAIL_REWIND: // the server wants a pushed body again
        return kForceRetry;
    case CURLE_LOGIN_DENIED:
        return kLoginFailure;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
        return kExtendedError;
    case CURLE_WEIRD_SERVER_REPLY: // also CURLE_FTP_WEIRD_SERVER_REPLY
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP3:
    case CURLE_FILESIZE_EXCEEDED:
#if LIBCURL_VERSION_NUM >= 0x080600
    case CURLE_TOO_LARGE: // a header or reply past libcurl's own bounds
#endif
        return kInvalidServerResponse;
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_CANT_GET_HOST:
        return kNoDataConnection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_USE_SSL_FAILED:
        return kSecurityChannelError;
    case CURLE_SSL_CACERT_BADFILE:
        return kInvalidCa;
    case CURLE_OUT_OF_MEMORY:
        return kNotEnoughMemory;
    case CURLE_TOO_MANY_REDIRECTS:
        return kRedirectFailed;
    case CURLE_BAD_DOWNLOAD_RESUME: // the offset to go on from lies past the remote file's end
        return kOffsetPastEnd;
    default:
        return kInternalError;
    }
}

} // namespace Skiffline::inet
