// One HTTP exchange, a Transfer on the session's driver: the request goes out, the response
// headers are kept as they came, and the body is pulled by read() (and a streamed request body
// pushed by write()). Every wait is bounded by the transfer's clock, whose response clock runs
// from the request's end to the final response's headers.
#pragma once

#include "../Credentials.h"
#include "../CurlShare.h"
#include "../Driver.h"
#include "../Transfer.h"
#include "HttpResponseHeaders.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Skiffline::inet {

class CancelToken;
class SessionHandle;

class HttpTransfer {
public:
    // Everything one exchange needs.
    struct Setup {
        std::string url;                  // built by HttpLocation: scheme, host, port, target
        std::string method = "GET";
        bool http11 = false;              // HTTP/1.1 rather than HTTP/1.0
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
        std::chrono::milliseconds sendTimeout{30000};
        std::chrono::milliseconds receiveTimeout{30000};
        CancelToken* cancel = nullptr;    // the session's, may be null
        std::shared_ptr<CurlShare> share; // the session's connections; null: none kept
        std::shared_ptr<Driver> driver;   // the session's, which runs the exchange
    };

    explicit HttpTransfer(const Setup& setup);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Starts the exchange and waits until the request has gone out (for a pushed body: until
    // the transfer asks for it).
    Status begin();
    // Waits for the final response's headers.
    Status awaitResponse();
    // Pushes body bytes; waits only while the send buffer is full (12032 when the server
    // answered 401/407 before the body was taken, 87 past the length).
    Status write(const void* data, std::uint32_t size, std::uint32_t* written);
    // write() of the next size bytes of the open file fd, read as they go out.
    Status writeFrom(int fd, std::uint32_t size, std::uint32_t* written);
    // Waits until the whole pushed body has gone out (12032 when the server answered 401/407
    // before it took the whole body).
    Status finishBody();
    // Pulls body bytes; *read 0 at the body's end.
    Status read(void* buffer, std::uint32_t size, std::uint32_t* read);

    const HttpResponseHeaders& response() const noexcept { return m_response; }
    const HttpResponseHeaders& requestSent() const noexcept { return m_requestSent; }

private:
    // The checks of a pushed body around push, which queues size bytes.
    template <class Push>
    Status pushBody(std::uint32_t size, std::uint32_t* written, Push push);

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self);

    template <class Ready>
    bool drive(Ready ready);
    void settle();
    void markHeadersFinal();

    std::shared_ptr<CurlShare> m_share; // both outlive the easy handle that uses them
    std::shared_ptr<Driver> m_driver;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    std::unique_ptr<Transfer> m_transfer;
    bool m_settled = false;
    std::uint32_t m_error = 0; // set when the exchange failed
    bool m_waitingForAuthRetry = false;
    bool m_serverCredentials = false;
    bool m_proxyCredentials = false;
    const std::string* m_bodyBytes = nullptr;
    std::uint64_t m_bodyLength = 0;

    // Response headers.
    std::vector<std::string> m_lines;
    std::size_t m_blockSize = 0;
    bool m_blockComplete = false;
    bool m_blockInterim = false; // the complete block is a 1xx answer
    bool m_headersFinal = false;
    HttpResponseHeaders m_response;
    HttpResponseHeaders m_requestSent;
    bool m_requestOut = false;
};

} // namespace Skiffline::inet
