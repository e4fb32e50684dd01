// One HTTP exchange driven through libcurl's multi interface: the request goes out, the
// response headers are kept as they came, and the body is pulled by read() (and a streamed
// request body pushed by write()) through buffers of about 256 KiB. The engine is paused
// only when the receive buffer is full or the send buffer empty, and resumed when the
// caller has emptied or filled it again. Every wait is bounded by the stall limit.
#pragma once

#include "HttpResponseHeaders.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Skiffline::inet {

class SessionHandle;

class HttpTransfer {
public:
    struct Credentials {
        std::string userName;
        std::string password;
    };

    // Everything one exchange needs.
    struct Setup {
        std::string url;                  // built by HttpLocation: scheme, host, port, target
        std::string method = "GET";
        std::vector<std::string> headers; // "Name: value" lines besides the engine's own
        std::string userAgent;            // empty: no User-Agent
        std::optional<Credentials> server;
        std::optional<Credentials> proxy;
        unsigned long serverAuth = CURLAUTH_BASIC | CURLAUTH_DIGEST; // schemes to answer with
        const SessionHandle* session = nullptr; // proxy settings
        bool hasBody = false;             // a Content-Length goes out, even of 0
        std::uint64_t bodyLength = 0;
        const std::string* bodyBytes = nullptr; // the whole body; null: pushed by write()
        std::chrono::milliseconds connectTimeout{30000};
        std::chrono::milliseconds stallTimeout{30000};
    };

    explicit HttpTransfer(const Setup& setup);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Starts the exchange and waits until the request has gone out (for a pushed body: until
    // the engine asks for it). False with the last error when that fails.
    bool begin();
    // Waits for the final response's headers. False with the last error.
    bool awaitResponse();
    // Pushes body bytes; waits only while the send buffer is full. False with the last error
    // (12032 when the server answered 401/407 before the body was taken, 87 past the length).
    bool write(const void* data, std::uint32_t size, std::uint32_t* written);
    // Waits until the whole pushed body has gone out. False with the last error (12032 when
    // the server answered 401/407 before it took the whole body).
    bool finishBody();
    // Pulls body bytes; *read 0 with true at the body's end. False with the last error.
    bool read(void* buffer, std::uint32_t size, std::uint32_t* read);

    const HttpResponseHeaders& response() const noexcept { return m_response; }
    const HttpResponseHeaders& requestSent() const noexcept { return m_requestSent; }
    std::uint64_t bodyWritten() const noexcept { return m_pushed; }

private:
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onSend(char* buffer, std::size_t size, std::size_t count, void* self);
    static int onSeek(void* self, curl_off_t offset, int origin);
    static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self);

    template <class Ready>
    bool drive(Ready ready);
    void takeMessages();
    bool failTransfer(std::uint32_t code);
    std::uint32_t errorOf(CURLcode code) const;
    void resume();
    void markHeadersFinal();

    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    std::chrono::milliseconds m_stallTimeout;
    std::chrono::steady_clock::time_point m_lastProgress;
    bool m_started = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    std::uint32_t m_error = 0;        // set when the transfer failed
    std::uint32_t m_callbackError = 0; // why a callback stopped the engine
    bool m_waitingForAuthRetry = false;
    bool m_serverCredentials = false;
    bool m_proxyCredentials = false;

    // Response headers.
    std::vector<std::string> m_lines;
    std::size_t m_blockSize = 0;
    bool m_blockComplete = false;
    bool m_headersFinal = false;
    HttpResponseHeaders m_response;
    HttpResponseHeaders m_requestSent;
    bool m_requestOut = false;

    // Body in, body out.
    std::string m_in;
    std::size_t m_inOffset = 0;
    bool m_receivePaused = false;
    const std::string* m_bodyBytes = nullptr;
    std::uint64_t m_bodyLength = 0;
    std::uint64_t m_bodyOffset = 0; // next byte of m_bodyBytes to send
    std::string m_out;
    std::size_t m_outOffset = 0;
    std::uint64_t m_pushed = 0;   // bytes accepted by write()
    std::uint64_t m_taken = 0;    // bytes the engine took
    bool m_sendPaused = false;
    bool m_sendAsked = false;
    char m_errorText[CURL_ERROR_SIZE] = {};
};

} // namespace Skiffline::inet
