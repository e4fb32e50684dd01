#include "Transfer.h"

#include "CancelToken.h"
#include "Driver.h"
#include "ErrorCodes.h"
#include "TlsPolicy.h"
#include "body/CrLfToLf.h"
#include "body/LfToCrLf.h"
#include "body/WholeBody.h"

#include <algorithm>

namespace Skiffline::inet {

Transfer::Transfer(Driver& driver, CURL* easy, Limits limits, CancelToken* token)
    : m_driver(driver), m_easy(easy), m_limits(limits), m_token(token)
{
    m_limits.connect = std::max(m_limits.connect, std::chrono::milliseconds(1));
    m_limits.send = std::max(m_limits.send, std::chrono::milliseconds(1));
    m_limits.receive = std::max(m_limits.receive, std::chrono::milliseconds(1));
    if (m_token)
        m_token->attach(m_driver.multi());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onReceive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

Transfer::~Transfer()
{
    finish();
    if (m_token)
        m_token->detach(m_driver.multi());
    // The easy handle's callbacks are let go of unless a newer transfer took it over.
    void* owner = nullptr;
    if (curl_easy_getinfo(m_easy, CURLINFO_PRIVATE, &owner) != CURLE_OK || owner != this)
        return;
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_SEEKDATA, nullptr);
}

// --- set-up -------------------------------------------------------------------------------------

void Transfer::receiveBody(bool text, long chunk)
{
    m_in.neverPause(text);
    curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, text ? kTextChunk : chunk);
}

void Transfer::sendWhole(const std::string* body)
{
    m_whole = std::make_unique<WholeBody>(*body);
    m_source = m_whole.get();
    m_sendSized = true;
    installSend();
}

void Transfer::sendPushed(std::optional<std::uint64_t> length)
{
    m_queue.expect(length);
    m_source = m_filterOut ? m_filterOut.get() : &m_queue;
    m_sendSized = length.has_value();
    installSend();
}

void Transfer::installSend()
{
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, &Transfer::onSend);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_SEEKFUNCTION, &Transfer::onSeek);
    curl_easy_setopt(m_easy, CURLOPT_SEEKDATA, this);
}

void Transfer::sendFrom(Source& source, std::optional<std::uint64_t> length)
{
    m_source = &source;
    m_sendSized = length.has_value();
    installSend();
}

void Transfer::convertLineEnds()
{
    m_filterIn = std::make_unique<CrLfToLf>(m_in);
    m_sink = m_filterIn.get();
    m_filterOut = std::make_unique<LfToCrLf>(m_queue);
    if (m_source == &m_queue)
        m_source = m_filterOut.get();
}

void Transfer::receiveInto(Sink& sink)
{
    m_sink = &sink;
    const auto held = m_in.buffered();
    if (held > 0) {
        std::string bytes(held, '\0');
        m_in.read(bytes.data(), held);
        if (sink.take(bytes.data(), held) == Sink::Take::Stop)
            stopWith(sink.error());
    }
    if (m_receivePaused)
        resume(true);
}

bool Transfer::start()
{
    if (!m_driver.add(*this)) {
        m_done = true;
        m_reason = kInternalError;
        return false;
    }
    m_added = true;
    return true;
}

void Transfer::finish()
{
    if (!m_added)
        return;
    m_added = false;
    m_driver.remove(*this);
}

// --- driving ------------------------------------------------------------------------------------

bool Transfer::cancelledNow()
{
    if (!m_token || !m_token->cancelled())
        return false;
    if (!m_done) {
        cutOff(kOperationCancelled);
        return true;
    }
    // An exchange that ended with bytes the caller has not read yet ends at the cancel too,
    // rather than seeming to end where the caller stopped reading.
    if (m_in.buffered() == 0 || m_reason)
        return false;
    m_reason = kOperationCancelled;
    m_in.clear();
    return true;
}

bool Transfer::perform()
{
    if (cancelledNow())
        return false;
    if (!m_driver.perform()) {
        cutOff(kInternalError);
        return false;
    }
    return !m_done;
}

bool Transfer::wait(Clock::time_point& mark)
{
    if (cancelledNow())
        return false;
    m_driver.wait(nextWaitMs());
    const auto now = Clock::now();
    account(now - mark);
    mark = now;
    if (clockExpired()) {
        cutOff(kTimeout);
        return false;
    }
    return true;
}

bool Transfer::tick(Clock::duration waited)
{
    if (m_done || cancelledNow())
        return false;
    account(waited);
    if (clockExpired()) {
        cutOff(kTimeout);
        return false;
    }
    return true;
}

void Transfer::runToEnd()
{
    while (!m_done) {
        // A caller that runs to the end does not want the rest.
        m_in.clear();
        if (m_receivePaused)
            resume(true);
        if (m_sendPaused)
            resume(false);
        auto mark = Clock::now();
        if (perform())
            wait(mark);
    }
}

void Transfer::completed(CURLcode code)
{
    if (m_done)
        return;
    m_done = true;
    m_result = code;
    // What a filter held back of a body that ended well goes on.
    if (code == CURLE_OK && !m_reason && !m_sink->finish())
        m_reason = m_sink->error();
}

void Transfer::cutOff(std::uint32_t reason)
{
    if (m_done)
        return;
    m_done = true;
    m_reason = reason;
    // A connection that stalled past the time-out (or whose transfer is cancelled) may never
    // answer again, and libcurl's goodbye on it (SFTP closes its file handle) waits for that
    // answer for as long as the transfer's own time-out allows, without end when it has none.
    // An overall time-out already past for the removal makes the goodbye give up at once.
    const bool giveUp = reason == kTimeout || reason == kOperationCancelled;
    if (giveUp && m_added)
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, 1L);
    finish();
    if (giveUp)
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, 0L);
}

void Transfer::resumeSend()
{
    if (m_sendPaused)
        resume(false);
}

void Transfer::resume(bool receiveSide)
{
    (receiveSide ? m_receivePaused : m_sendPaused) = false;
    const int mask = (m_receivePaused ? CURLPAUSE_RECV : 0) | (m_sendPaused ? CURLPAUSE_SEND : 0);
    // libcurl may hand over held-back data from inside this call.
    curl_easy_pause(m_easy, mask);
}

// --- the clock ----------------------------------------------------------------------------------

void Transfer::noteActivity(std::size_t bytes) noexcept
{
    if (!m_alive) {
        m_alive = true;
        m_window = {};
        m_windowBytes = 0;
    }
    m_quiet = {};
    m_windowBytes += bytes;
}

void Transfer::requestSent() noexcept
{
    noteActivity(0);
    if (!m_sendSized || sendEnded())
        armResponseClock();
}

void Transfer::armResponseClock() noexcept
{
    if (m_watchResponse && !m_responseDone && !m_responseClock) {
        m_responseClock = true;
        m_responseWait = {};
    }
}

void Transfer::account(Clock::duration waited) noexcept
{
    m_quiet += waited;
    if (m_alive)
        m_window += waited;
    if (m_responseClock)
        m_responseWait += waited;
}

std::chrono::milliseconds Transfer::phaseLimit() const noexcept
{
    const bool sending = m_source && !sendEnded() && !m_responseDone;
    return sending ? m_limits.send : m_limits.receive;
}

Transfer::Clock::duration Transfer::stallLimit() const noexcept
{
    return m_alive ? Clock::duration(phaseLimit()) : m_limits.connect + phaseLimit();
}

bool Transfer::clockExpired() noexcept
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

int Transfer::nextWaitMs() const noexcept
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

std::size_t Transfer::onReceive(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    if (t.m_reason)
        return 0;
    switch (t.m_sink->take(data, n)) {
    case Sink::Take::Full:
        t.m_receivePaused = true;
        return CURL_WRITEFUNC_PAUSE;
    case Sink::Take::Stop:
        t.stopWith(t.m_sink->error());
        return 0;
    case Sink::Take::All:
        break;
    }
    t.m_received += n;
    t.m_bodyStarted = true;
    t.noteActivity(n);
    return n;
}

std::size_t Transfer::read(char* out, std::size_t size)
{
    // A cancel ends the body before its next piece, also one already buffered.
    if (cancelledNow())
        return 0;
    std::size_t done = 0;
    while (done < size) {
        if (const std::size_t n = m_in.read(out + done, size - done)) {
            done += n;
            continue;
        }
        if (m_done)
            break;
        if (m_receivePaused)
            resume(true);
        if (m_in.buffered() == 0)
            drive([this] { return m_in.buffered() > 0; });
    }
    return done;
}

std::size_t Transfer::onSend(char* buffer, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<Transfer*>(self);
    t.m_sendAsked = true;
    if (t.m_reason || !t.m_source)
        return CURL_READFUNC_ABORT;
    const auto given = t.m_source->give(buffer, size * count);
    switch (given.state) {
    case Source::Given::State::Wait:
        t.m_sendPaused = true;
        return CURL_READFUNC_PAUSE;
    case Source::Given::State::End:
        t.armResponseClock();
        return 0;
    case Source::Given::State::Stop:
        t.stopWith(t.m_source->error());
        return CURL_READFUNC_ABORT;
    case Source::Given::State::Bytes:
        break;
    }
    t.m_bodyStarted = true;
    t.noteActivity(given.size);
    if (t.m_source == t.m_whole.get() && t.sendEnded())
        t.armResponseClock();
    return given.size;
}

int Transfer::onSeek(void* self, curl_off_t offset, int origin)
{
    // A body held whole can be sent again (a redirect, an authentication round); the answer
    // to the first sending is then no longer awaited. A pushed body that has not begun may be
    // placed at an offset of its source (an upload that goes on after the bytes the server
    // holds): the caller pushes from there.
    auto& t = *static_cast<Transfer*>(self);
    if (origin != SEEK_SET || offset < 0 || !t.m_source ||
        !t.m_source->rewind(static_cast<std::uint64_t>(offset)))
        return CURL_SEEKFUNC_CANTSEEK;
    t.m_responseClock = false;
    return CURL_SEEKFUNC_OK;
}

bool Transfer::push(const char* data, std::size_t size)
{
    if (m_done || cancelledNow())
        return false;
    // Bytes queued from a file go first.
    if (m_queue.queuedFile() > 0 && !(resumeSend(), drive([this] { return sendDrained(); })))
        return false;
    m_queue.push(data, size);
    return sendQueued();
}

bool Transfer::pushFrom(int fd, std::size_t size)
{
    if (m_done || cancelledNow())
        return false;
    // Bytes queued before go first.
    if (m_queue.queuedBytes() > 0 && !(resumeSend(), drive([this] { return sendDrained(); })))
        return false;
    m_queue.pushFrom(fd, size);
    return sendQueued();
}

bool Transfer::sendQueued()
{
    if (m_queue.queued() < kBufferLimit && !m_queue.lastQueued())
        return true;
    // Full (or holding the end of the body): let libcurl take all of it before more is
    // queued, so that the buffer fills again from its front.
    resumeSend();
    return drive([this] { return sendDrained(); });
}

void Transfer::stopWith(std::uint32_t code) noexcept
{
    if (!m_reason)
        m_reason = code;
}

// --- results ------------------------------------------------------------------------------------

std::uint32_t Transfer::error() const
{
    if (m_reason)
        return m_reason;
    return errorOf(m_result, m_easy);
}

std::uint32_t Transfer::errorOf(CURLcode code, CURL* easy)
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
