// One libcurl exchange on an FTP connection's easy handle, run in the connection's multi
// handle: a command-only exchange, a download or an upload. The body passes through a buffer
// of kBufferLimit bytes; libcurl is paused when that buffer is full (download) or empty
// (upload) and resumed only when it is empty again (download) or full (upload, which then
// waits until libcurl has taken all of it).
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Skiffline::inet {

class FtpTransfer {
public:
    enum class Direction { None, Download, Upload };
    static constexpr std::size_t kBufferLimit = 256 * 1024;

    // The easy handle must be configured for the exchange except for its body callbacks,
    // which this object installs. stallLimit bounds a wait without any sign of life.
    FtpTransfer(CURLM* multi, CURL* easy, Direction direction,
                std::chrono::milliseconds stallLimit);
    // Calls finish() when it was not called.
    ~FtpTransfer();
    FtpTransfer(const FtpTransfer&) = delete;
    FtpTransfer& operator=(const FtpTransfer&) = delete;

    // Adds the easy handle and runs until the body starts to flow or the exchange ends.
    void start();
    // Runs until the exchange ends (an upload's body is then complete).
    void runToEnd();
    // Download: moves up to size buffered bytes to out; runs the exchange while nothing is
    // buffered. 0 means the exchange ended (see result()).
    std::size_t read(char* out, std::size_t size);
    // Upload: queues bytes, running the exchange while the buffer is full. False when the
    // exchange ended before taking them.
    bool write(const char* data, std::size_t size);
    // Takes the easy handle out of the multi handle; an unfinished exchange is cut off
    // there. The control connection's socket when libcurl kept it open for the next
    // exchange, else CURL_SOCKET_BAD.
    curl_socket_t finish();
    // Upload: no more bytes follow.
    void finishBody() noexcept { m_bodyComplete = true; }

    bool done() const noexcept { return m_done; }
    // libcurl's result once done; CURLE_OPERATION_TIMEDOUT when the stall limit ended it.
    CURLcode result() const noexcept { return m_result; }
    // True once the server began the body (the data connection is up).
    bool started() const noexcept { return m_started; }
    std::uint64_t bytes() const noexcept { return m_bytes; }
    // Called by the header callback: the control connection is alive.
    void noteActivity() noexcept
    {
        ++m_events;
        m_lastActivity = std::chrono::steady_clock::now();
    }

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onRead(char* data, std::size_t size, std::size_t count, void* self);
    void step();
    void resume();
    std::size_t buffered() const noexcept { return m_buffer.size() - m_head; }

    CURLM* m_multi;
    CURL* m_easy;
    Direction m_direction;
    std::chrono::milliseconds m_stallLimit;
    std::chrono::steady_clock::time_point m_lastActivity;
    std::vector<char> m_buffer;
    std::size_t m_head = 0; // first unread byte of m_buffer
    std::uint64_t m_bytes = 0;
    std::uint64_t m_events = 0; // callbacks so far: a sign of progress
    bool m_added = false;
    bool m_paused = false;
    bool m_started = false;
    bool m_bodyComplete = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
};

} // namespace Skiffline::inet
