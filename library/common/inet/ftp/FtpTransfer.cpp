#include "FtpTransfer.h"

#include <algorithm>
#include <cstring>

namespace Skiffline::inet {

namespace {
constexpr int kPollMilliseconds = 100;
} // namespace

FtpTransfer::FtpTransfer(CURLM* multi, CURL* easy, Direction direction,
                         std::chrono::milliseconds stallLimit)
    : m_multi(multi), m_easy(easy), m_direction(direction), m_stallLimit(stallLimit)
{
    if (direction == Direction::Upload) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &FtpTransfer::onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
    } else {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
    }
    curl_easy_setopt(easy, CURLOPT_NOBODY, direction == Direction::None ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FtpTransfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

FtpTransfer::~FtpTransfer()
{
    finish();
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, nullptr);
}

curl_socket_t FtpTransfer::finish()
{
    if (!m_added)
        return CURL_SOCKET_BAD;
    m_added = false;
    // A finished exchange has put its connection back in the multi handle's cache, or
    // closed it; the easy handle finds it there only until it leaves the multi handle. An
    // exchange cut off before its end always loses the connection.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (!m_done || curl_easy_getinfo(m_easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK)
        socket = CURL_SOCKET_BAD;
    curl_multi_remove_handle(m_multi, m_easy);
    return socket;
}

void FtpTransfer::start()
{
    noteActivity();
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) {
        m_done = true;
        m_result = CURLE_FAILED_INIT;
        return;
    }
    m_added = true;
    while (!m_done && !m_started)
        step();
}

void FtpTransfer::runToEnd()
{
    while (!m_done) {
        if (m_direction == Direction::Download && buffered() > 0)
            m_head = m_buffer.size(); // a caller that runs to the end does not want the rest
        resume();
        step();
    }
}

std::size_t FtpTransfer::read(char* out, std::size_t size)
{
    while (buffered() == 0 && !m_done) {
        m_buffer.clear();
        m_head = 0;
        resume();
        if (buffered() == 0)
            step();
    }
    const auto n = std::min(size, buffered());
    if (n == 0)
        return 0; // the transfer ended with nothing left; the empty buffer has no data()
    std::memcpy(out, m_buffer.data() + m_head, n);
    m_head += n;
    return n;
}

bool FtpTransfer::write(const char* data, std::size_t size)
{
    while (size > 0) {
        if (m_done)
            return false;
        if (buffered() == 0) {
            m_buffer.clear();
            m_head = 0;
        }
        const auto room = kBufferLimit - std::min(kBufferLimit, m_buffer.size());
        const auto n = std::min(size, room);
        m_buffer.insert(m_buffer.end(), data, data + n);
        data += n;
        size -= n;
        // Full: let libcurl take all that is buffered before queueing more, so that the
        // buffer fills again from its front and its contents are never moved.
        while (size > 0 && buffered() > 0 && !m_done) {
            resume();
            step();
        }
    }
    return true;
}

void FtpTransfer::resume()
{
    if (m_paused) {
        m_paused = false;
        noteActivity();
        // libcurl may hand over held-back data from inside this call.
        curl_easy_pause(m_easy, CURLPAUSE_CONT);
    }
}

void FtpTransfer::step()
{
    const auto eventsBefore = m_events;
    int running = 0;
    const auto status = curl_multi_perform(m_multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
            m_done = true;
            m_result = message->data.result;
        }
    }
    if (m_done)
        return;
    if (status != CURLM_OK) {
        m_done = true;
        m_result = CURLE_FAILED_INIT;
        return;
    }
    // libcurl's own time-outs end a stalled exchange; this bound is the last resort when
    // it has nothing it could time out on (for example a pause that nothing lifts).
    if (!m_paused && std::chrono::steady_clock::now() - m_lastActivity > m_stallLimit) {
        m_done = true;
        m_result = CURLE_OPERATION_TIMEDOUT;
        return;
    }
    // Wait for the sockets only when this round moved nothing: a caller that got data
    // comes back at once for more.
    if (m_events == eventsBefore && (!m_paused || m_direction == Direction::None))
        curl_multi_poll(m_multi, nullptr, 0, kPollMilliseconds, nullptr);
}

std::size_t FtpTransfer::onWrite(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<FtpTransfer*>(self);
    const auto n = size * count;
    t.m_started = true;
    t.noteActivity();
    if (t.m_direction != Direction::Download)
        return n;
    if (t.buffered() == 0) {
        t.m_buffer.clear();
        t.m_head = 0;
    }
    if (t.m_buffer.size() + n > kBufferLimit && t.buffered() > 0) {
        if (t.m_head > 0) {
            t.m_buffer.erase(t.m_buffer.begin(), t.m_buffer.begin() + static_cast<long>(t.m_head));
            t.m_head = 0;
        }
        if (t.m_buffer.size() + n > kBufferLimit) {
            t.m_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
    }
    t.m_buffer.insert(t.m_buffer.end(), data, data + n);
    t.m_bytes += n;
    return n;
}

std::size_t FtpTransfer::onRead(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<FtpTransfer*>(self);
    t.m_started = true;
    t.noteActivity();
    const auto n = std::min(size * count, t.buffered());
    if (n == 0) {
        if (t.m_bodyComplete)
            return 0;
        t.m_paused = true;
        return CURL_READFUNC_PAUSE;
    }
    std::memcpy(data, t.m_buffer.data() + t.m_head, n);
    t.m_head += n;
    t.m_bytes += n;
    return n;
}

} // namespace Skiffline::inet
