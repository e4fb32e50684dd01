// One exchange of the layer, whatever protocol carries it: its easy handle (the caller's),
// the sink its received body goes to and the source its sent body comes from, its progress,
// its clock, its cancel, and its result as a value. It runs on its session's Driver, which
// routes libcurl's completion of it here.
//
// A received body goes to a ReceiveBuffer that read() pulls from (by default), through a
// filter where the protocol needs one; a sent body comes from a body held whole, or from a
// SendQueue that push() and pushFrom() fill, read in buffers of about kBufferLimit bytes.
//
// The pause rule: a binary body is paused when the receive buffer is full (and a pushed body
// when the send queue is empty) and resumed when the caller has emptied (filled) it. A text
// body that libcurl converts (FTP's ASCII type) is never paused: libcurl keeps the state of a
// CR that ends one delivery only as long as nothing is paused, and a paused delivery comes
// again through that conversion and loses it. The transfer instead stops being driven while
// the buffer is full, and asks for small deliveries so that one drive overfills it by little.
//
// The clock counts only the time spent waiting in the transfer (not the time the caller
// spends between reads), and ends the exchange with 12002 when
// - nothing at all moved for the time-out of the phase: the send time-out while a request body
//   or an upload is going out, else the receive time-out (before the first sign of life: the
//   connect time-out plus that one),
// - fewer than kLowSpeedFloor bytes a second moved, averaged over a window of the phase's
//   time-out, or
// - with the response clock armed, the answer did not come within the receive time-out of the
//   request's end; interim answers (HTTP's 1xx) do not restart that clock.
//
// Threads: a transfer belongs to the thread that drives its driver. Only the cancel token is
// touched from elsewhere; the transfer registers its driver with the token while it lives.
#pragma once

#include "Status.h"
#include "body/ReceiveBuffer.h"
#include "body/SendQueue.h"

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Skiffline::inet {

class CancelToken;
class Driver;
class WholeBody;

class Transfer {
public:
    static constexpr std::size_t kBufferLimit = ReceiveBuffer::kLimit;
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

    // driver and easy stay the caller's and outlive the transfer; easy is set up for the
    // exchange but for its body callbacks, which the body set-up below installs. token may
    // be null.
    Transfer(Driver& driver, CURL* easy, Limits limits, CancelToken* token);
    // Takes the easy handle out of the driver when it is still in.
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const noexcept { return m_easy; }

    // --- set-up, before start() -----------------------------------------------------------------
    // The received body comes through read(); text: converted by libcurl (never paused);
    // chunk: libcurl's delivery size for binary.
    void receiveBody(bool text, long chunk);
    // The sent body is held whole by the caller (and may be sent again after a rewind).
    void sendWhole(const std::string* body);
    // The sent body is pushed by push(): length bytes, or without one until endBody().
    void sendPushed(std::optional<std::uint64_t> length);
    // Line ends converted on this side, for a protocol that moves bytes only: CR LF to LF
    // as the body arrives, LF to CR LF as it is sent.
    void convertLineEnds();
    // From now on the received body goes to sink, which takes whatever comes (never Full)
    // and outlives the transfer's run: the bytes buffered for read() first. read() then gives
    // nothing.
    void receiveInto(Sink& sink);
    // Arms the response clock once the request is out: at the end of the request body, or at
    // requestSent() for a request without one.
    void watchResponse() noexcept { m_watchResponse = true; }

    // Adds the easy handle to the driver. False (and done, with error()) on failure.
    bool start();
    // Runs the exchange until ready() holds or the exchange ends; returns ready().
    template <class Ready>
    bool drive(Ready ready);
    // Runs the exchange to its end; what still arrives is dropped.
    void runToEnd();
    // Takes the easy handle out of the driver; an unfinished exchange is cut off there (and
    // its connection lost), a finished one leaves its connection in the driver's cache for
    // the next exchange.
    void finish();

    // --- for a loop of the caller's own, that runs many transfers on one driver ----------------
    // (receiveInto above gives the received body to a sink of the caller's.)
    // The sent body comes from source, of length bytes when known; source stays the caller's.
    void sendFrom(Source& source, std::optional<std::uint64_t> length);
    // The loop waited this long on the driver since the last tick: the clock counts it, and a
    // cancel or the clock's expiry (12002) cuts the exchange off. False when it has ended.
    bool tick(std::chrono::steady_clock::duration waited);
    // How long the loop may wait before the next tick is due: 1 ms to 1 s.
    int nextWaitMs() const noexcept;

    // --- the body -------------------------------------------------------------------------------
    // Moves up to size bytes to out; fills size unless the exchange ends first. 0 at the end
    // or on failure (see done() and error()).
    std::size_t read(char* out, std::size_t size);
    // Queues bytes for a pushed body; runs the exchange while the queue is full. False when
    // the exchange ended before it took them.
    bool push(const char* data, std::size_t size);
    // Queues the next size bytes of the open file fd for a pushed body (see SendQueue), so fd
    // must stay open until the body has gone. As push otherwise.
    bool pushFrom(int fd, std::size_t size);
    // A pushed body without a length: no more bytes follow.
    void endBody() noexcept { m_queue.complete(); }
    // Whether libcurl has taken every pushed byte.
    bool sendDrained() const noexcept { return m_queue.drained(); }
    std::uint64_t pushed() const noexcept { return m_queue.pushed(); }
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
    // The driver's word that libcurl ended the exchange with code.
    void completed(CURLcode code);

    // --- the end --------------------------------------------------------------------------------
    bool done() const noexcept { return m_done; }
    // libcurl's own result.
    CURLcode curlCode() const noexcept { return m_result; }
    // The Internet code of the end: the transfer's own reason (12017 cancelled, 12002
    // stalled, a callback's or a sink's), else libcurl's result mapped; 0 for a good end.
    std::uint32_t error() const;
    // That code as a value; the protocol's session adds the server's reply to it.
    Status result() const { return error() ? Status::error(error()) : Status(); }
    // The one mapping of libcurl's results to Internet codes. easy: for a certificate's error.
    static std::uint32_t errorOf(CURLcode code, CURL* easy);

private:
    using Clock = std::chrono::steady_clock;

    static std::size_t onReceive(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onSend(char* buffer, std::size_t size, std::size_t count, void* self);
    static int onSeek(void* self, curl_off_t offset, int origin);
    void installSend();

    // Ends the exchange with 12017 when the token asks for a stop and something of it is
    // left (unfinished, or bytes not yet read); whether it did.
    bool cancelledNow();
    // One round of the driver's work; false when this exchange ended.
    bool perform();
    // Waits for the sockets, a timer or a cancel; false when the clock ended the exchange.
    bool wait(Clock::time_point& mark);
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
    bool sendEnded() const noexcept { return m_source && m_source->ended(); }
    // Runs the exchange until libcurl took what was queued, when the queue is full or holds
    // the body's end; false when the exchange ended.
    bool sendQueued();

    Driver& m_driver;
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

    // Receiving: into m_sink, which is m_in or a filter in front of it.
    ReceiveBuffer m_in;
    std::unique_ptr<Sink> m_filterIn;
    Sink* m_sink = &m_in;
    bool m_receivePaused = false;
    std::uint64_t m_received = 0;
    bool m_bodyStarted = false;

    // Sending: from m_source, which is m_whole, m_queue or a filter in front of the queue.
    SendQueue m_queue;
    std::unique_ptr<WholeBody> m_whole;
    std::unique_ptr<Source> m_filterOut;
    Source* m_source = nullptr;
    bool m_sendSized = false; // the sent body has a length
    bool m_sendPaused = false;
    bool m_sendAsked = false;
};

template <class Ready>
bool Transfer::drive(Ready ready)
{
    auto mark = Clock::now();
    while (!ready() && !m_done) {
        if (!perform() || ready() || !wait(mark))
            break;
    }
    return ready();
}

} // namespace Skiffline::inet
