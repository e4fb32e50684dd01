// The transfer engine under every protocol of the layer: one libcurl exchange run in a multi
// handle, with its body pulled by read() and pushed by push() through buffers of about
// kBufferLimit bytes, one clock that bounds every wait, one wait that a cancel wakes at once,
// and one mapping of libcurl's results to Internet codes. It is the only code of the layer
// that runs libcurl's multi loop.
//
// The pause rule: a binary body is paused when the receive buffer is full (and a pushed body
// when the send buffer is empty) and resumed when the caller has emptied (filled) it. A text
// body is never paused: libcurl turns CR LF into LF as it delivers, and it keeps the state of
// a CR that ends one delivery only as long as nothing is paused; a paused delivery comes again
// through that conversion and loses it. The engine instead stops driving libcurl while the
// buffer is full, and asks for small deliveries so that one drive overfills it by little.
//
// The clock counts only the time spent waiting in the engine (not the time the caller spends
// between reads), and ends the exchange with 12002 when
// - nothing at all moved for the time-out of the phase: the send time-out while a request body
//   or an upload is going out, else the receive time-out (before the first sign of life: the
//   connect time-out plus that one),
// - fewer than kLowSpeedFloor bytes a second moved, averaged over a window of the phase's
//   time-out, or
// - with the response clock armed, the answer did not come within the receive time-out of the
//   request's end; interim answers (HTTP's 1xx) do not restart that clock.
//
// Threads: the engine belongs to the thread that drives it. Only the cancel token is touched
// from elsewhere; the engine registers its multi handle with the token for as long as it lives.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Skiffline::inet {

class CancelToken;

class TransferEngine {
public:
    static constexpr std::size_t kBufferLimit = 256 * 1024;
    // A slow link that averages this much over the receive time-out still completes; a
    // trickle below it (a byte every few seconds) is a stall.
    static constexpr std::uint64_t kLowSpeedFloor = 256;
    // libcurl's delivery size for a text body, which bounds how far one drive overfills.
    static constexpr long kTextChunk = 16 * 1024;

    struct Limits {
        std::chrono::milliseconds connect{30000};
        std::chrono::milliseconds send{30000};
        std::chrono::milliseconds receive{30000};
    };

    // The exchanges of a file-transfer session: commands only, a body received, a body pushed.
    enum class Exchange { Commands, Download, Upload };
    // Sets easy up for such an exchange (a received body as text or not, libcurl delivering
    // chunk bytes at a time; a pushed one until endBody()), starts it and runs it until its
    // body begins to flow or it ends. running is set to the new engine before it runs, for
    // the session's callbacks.
    static std::unique_ptr<TransferEngine> beginExchange(CURLM* multi, CURL* easy,
                                                         Exchange exchange, bool text, long chunk,
                                                         Limits limits, CancelToken* token,
                                                         TransferEngine*& running);

    // multi and easy stay the caller's; easy is set up for the exchange but for its body
    // callbacks, which the body set-up below installs. token may be null.
    TransferEngine(CURLM* multi, CURL* easy, Limits limits, CancelToken* token);
    // Takes the easy handle out of the multi handle when it is still in.
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // --- set-up, before start() -----------------------------------------------------------------
    // The response body comes through read(); chunk is libcurl's delivery size for binary.
    void receiveBody(bool text, long chunk);
    // The request body is held whole by the caller (and may be sent again after a rewind).
    void sendWhole(const std::string* body);
    // The request body is pushed by push(): length bytes, or without one until endBody().
    void sendPushed(std::optional<std::uint64_t> length);
    // Arms the response clock once the request is out: at the end of the request body, or at
    // requestSent() for a request without one.
    void watchResponse() noexcept { m_watchResponse = true; }

    // Adds the easy handle to the multi handle. False (and done, with error()) on failure.
    bool start();
    // Runs the exchange until ready() holds or the exchange ends; returns ready().
    template <class Ready>
    bool drive(Ready ready);
    // Runs the exchange to its end; what still arrives is dropped.
    void runToEnd();
    // Takes the easy handle out of the multi handle; an unfinished exchange is cut off there
    // (and its connection lost), a finished one leaves its connection in the multi handle's
    // cache for the next exchange.
    void finish();

    // --- the body -------------------------------------------------------------------------------
    // Moves up to size bytes to out; fills size unless the exchange ends first. 0 at the end
    // or on failure (see done() and error()).
    std::size_t read(char* out, std::size_t size);
    // Queues bytes for a pushed body; runs the exchange while the buffer is full. False when
    // the exchange ended before it took them.
    bool push(const char* data, std::size_t size);
    // Queues the next size bytes of the open file fd for a pushed body, read from the file's
    // offset straight into libcurl's buffer as it asks for them (no copy on the way; a file
    // that ends early gives zeros, a failed read ends the exchange with 30), so fd must stay
    // open until the body has gone. As push otherwise.
    bool pushFrom(int fd, std::size_t size);
    // A pushed body without a length: no more bytes follow.
    void endBody() noexcept { m_sendComplete = true; }
    // Whether libcurl has taken every pushed byte.
    bool sendDrained() const noexcept { return m_out.size() == m_outHead && m_fdQueued == 0; }
    std::uint64_t pushed() const noexcept { return m_pushed; }
    // libcurl asked for the first body byte (the request's head is out).
    bool sendAsked() const noexcept { return m_sendAsked; }
    // A body byte moved in either direction (the data connection is up).
    bool bodyStarted() const noexcept { return m_bodyStarted; }
    std::uint64_t bodyBytesReceived() const noexcept { return m_received; }

    // --- for the protocol's callbacks -----------------------------------------------------------
    // Something arrived or went out: bytes of it count towards the low-speed floor.
    void noteActivity(std::size_t bytes) noexcept;
    // The request of a body-less exchange is out: arms the response clock when watched.
    void requestSent() noexcept;
    // The final response began: stops the response clock.
    void responseArrived() noexcept { m_responseClock = false; m_responseDone = true; }
    // A callback ends the exchange for this reason (an Internet code) and returns an error to
    // libcurl; error() gives the reason.
    void stopWith(std::uint32_t code) noexcept;
    bool stopped() const noexcept { return m_reason != 0; }

    // --- the end --------------------------------------------------------------------------------
    bool done() const noexcept { return m_done; }
    CURLcode result() const noexcept { return m_result; }
    // The Internet code of the end: the engine's own reason (12017 cancelled, 12002 stalled, a
    // callback's), else libcurl's result mapped; 0 for a good end.
    std::uint32_t error() const;
    // The one mapping of libcurl's results to Internet codes. easy: for a certificate's error.
    static std::uint32_t errorOf(CURLcode code, CURL* easy);

private:
    using Clock = std::chrono::steady_clock;

    static std::size_t onReceive(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onSend(char* buffer, std::size_t size, std::size_t count, void* self);
    static int onSeek(void* self, curl_off_t offset, int origin);

    // Ends the exchange with 12017 when the token asks for a stop and something of it is
    // left (unfinished, or bytes not yet read); whether it did.
    bool cancelledNow();
    // One round of libcurl's work; false when the exchange ended.
    bool perform();
    // Waits for the sockets, a timer or a cancel; false when the clock ended the exchange.
    bool wait(Clock::time_point& mark);
    void takeMessages();
    void cutOff(std::uint32_t reason);
    void resume(bool receiveSide);
    void resumeSend();
    void armResponseClock() noexcept;
    void account(Clock::duration waited) noexcept;
    bool clockExpired() noexcept;
    // The time-out of what the exchange does now: sending its body, or receiving.
    std::chrono::milliseconds phaseLimit() const noexcept;
    // How long nothing may move: the phase's time-out, before the first sign of life the
    // connect time-out beside it.
    Clock::duration stallLimit() const noexcept;
    int nextWaitMs() const noexcept;
    std::size_t buffered() const noexcept { return m_in.size() - m_inHead; }
    bool sendEnded() const noexcept;
    // Runs the exchange until libcurl took what was queued, when the queue is full or holds
    // the body's end; false when the exchange ended.
    bool sendQueued();
    // Moves up to room bytes of the queued file into libcurl's buffer; 0 past a failed read.
    std::size_t readQueuedFile(char* buffer, std::size_t room);

    CURLM* m_multi;
    CURL* m_easy;
    Limits m_limits;
    CancelToken* m_token;
    bool m_added = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    std::uint32_t m_reason = 0;

    // The clock, in time waited.
    Clock::duration m_quiet{};
    Clock::duration m_window{};
    std::uint64_t m_windowBytes = 0;
    Clock::duration m_responseWait{};
    bool m_alive = false;
    bool m_watchResponse = false;
    bool m_responseClock = false;
    bool m_responseDone = false;

    // Receiving.
    bool m_text = false;
    bool m_receivePaused = false;
    std::string m_in;
    std::size_t m_inHead = 0;
    std::uint64_t m_received = 0;
    bool m_bodyStarted = false;

    // Sending.
    bool m_sendBody = false; // the exchange has a body to send
    const std::string* m_whole = nullptr;
    std::uint64_t m_wholeOffset = 0;
    std::optional<std::uint64_t> m_sendLength;
    std::string m_out;
    std::size_t m_outHead = 0;
    int m_fd = -1;               // the file of pushFrom
    std::uint64_t m_fdQueued = 0; // its bytes not yet read into libcurl's buffer
    std::uint64_t m_pushed = 0;
    std::uint64_t m_taken = 0;
    bool m_sendComplete = false;
    bool m_sendPaused = false;
    bool m_sendAsked = false;
};

template <class Ready>
bool TransferEngine::drive(Ready ready)
{
    auto mark = Clock::now();
    while (!ready() && !m_done) {
        if (!perform() || ready() || !wait(mark))
            break;
    }
    return ready();
}

} // namespace Skiffline::inet
