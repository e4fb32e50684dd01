// The handle of an HTTP request: verb, object and headers, the exchange with the server
// (redirects followed here, within the security flags), the response kept for queries, and
// the body read or written through the running exchange.
#pragma once

#include "../Handle.h"
#include "HttpConnectionHandle.h"
#include "HttpHeaderList.h"
#include "HttpLocation.h"
#include "../TimeoutOptions.h"
#include "../Status.h"
#include "HttpTransfer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Skiffline::inet {

class HttpRequestHandle final : public Handle {
public:
    static constexpr std::uint32_t kFlagSecure = 0x00800000;
    static constexpr std::uint32_t kFlagNoAutoRedirect = 0x00200000;
    static constexpr std::uint32_t kAllowRedirectToHttps = 0x4000;
    static constexpr std::uint32_t kAllowRedirectToHttp = 0x8000;
    // Query modifier besides those of InternetApi.h: the values of a header that came more
    // than once, joined by ", " as one.
    static constexpr std::uint32_t kQueryFlagCoalesce = 0x10000000;

    // verb: a token such as "GET"; accept: the value of the Accept line the request opens
    // with (one of its headers), empty for none.
    HttpRequestHandle(std::shared_ptr<HttpConnectionHandle> connection, std::string verb,
                      std::string_view objectName, std::string referrer, std::string_view accept,
                      std::uint32_t flags);

    // HttpAddRequestHeaders: 0 or the error code.
    std::uint32_t addHeaders(std::string_view text, std::uint32_t modifiers);
    // HttpSendRequest: the whole exchange up to the final response's headers.
    bool send(std::string_view headers, const void* body, std::uint32_t bodyLength);
    // HttpSendRequestEx: starts an exchange whose body of total bytes follows by write().
    bool beginStreamed(std::uint64_t total);
    // HttpEndRequest: ends the streamed body and reads the response headers; 12032 when the
    // server asks for credentials (the body would have to be sent again), also when asked
    // again after that.
    bool endStreamed();
    // HttpQueryInfo on the final response (or, with 0x80000000, on the request sent). With
    // 0x40000000 a date level (or a custom header) gives its date as a FileTime: 12150 when it
    // holds none, 12154 on another level or beside the number flag.
    bool queryInfo(std::uint32_t level, void* buffer, std::uint32_t* bufferLength,
                   std::uint32_t* index) const;

    // The last response's status (0 when none), the authority that answered and the realm
    // of its challenge, for the credentials prompt.
    long statusCode() const;
    std::string answeringAuthority() const { return m_current.authority(); }
    // Whether the last response came from where the request was opened (not a redirect's
    // other host, port or scheme), so that server credentials would be sent back there.
    bool answeredByOrigin() const { return m_current.sameOrigin(m_origin); }
    std::string challengeRealm() const;
    HttpConnectionHandle& connection() noexcept { return *m_connection; }

    // Reads the response body; without a response 12019, or the error that ended the send.
    bool read(void* buffer, std::uint32_t toRead, std::uint32_t* read) override;
    bool write(const void* buffer, std::uint32_t toWrite, std::uint32_t* written) override;
    bool writeFrom(int fd, std::uint32_t toWrite, std::uint32_t* written) override;
    // Option 31 (security flags), the time-outs 2, 5 and 6, and (to set only) 59, the HTTP
    // version: 1.0 or 1.1.
    bool queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength) override;
    bool setOption(std::uint32_t option, const void* buffer, std::uint32_t bufferLength) override;
    bool close() override;

private:
    enum class Phase { Idle, Streaming, Responded };
    // What a query level names: its text, whether that is the raw NUL-separated headers, and
    // whether it is a header's value (which the index counts).
    struct QueriedValue {
        std::optional<std::string> text;
        bool nulSeparated = false;
        bool header = false;
    };

    // The value that level base (with the query modifiers) names, the wanted-th of a header
    // that came more than once; false with 12150 when there is none, 12154 or 87 when it cannot
    // be asked so. buffer holds the name of a custom header.
    bool findQueried(std::uint32_t base, std::uint32_t modifiers, const void* buffer,
                     const std::uint32_t* bufferLength, std::uint32_t wanted,
                     QueriedValue& value) const;

    // Begins the exchange of one hop, to m_current.
    Status startHop(const std::string& method, bool hasBody, std::uint64_t bodyLength,
                    const std::string* bodyBytes);
    // Awaits the response, following the redirects the flags allow.
    Status followRedirects(std::string method, bool bodyStreamed);
    void abandon();
    // Abandons the exchange that failed with status and keeps its code for the reads.
    Status failExchange(Status status);
    std::vector<std::string> headerLinesFor(const HttpLocation& location) const;
    void noteChallenge();

    std::shared_ptr<HttpConnectionHandle> m_connection;
    std::string m_verb;
    std::string m_referrer;
    std::uint32_t m_flags;
    std::uint32_t m_securityFlags;
    bool m_http11 = false;
    TimeoutOptions m_timeouts;
    HttpHeaderList m_headers;
    HttpLocation m_origin;  // where the request was opened
    HttpLocation m_current; // where the last hop went
    std::string m_body;     // the body of HttpSendRequest, kept to send it again
    std::unique_ptr<HttpTransfer> m_transfer;
    Phase m_phase = Phase::Idle;
    bool m_retryDemanded = false; // the last streamed exchange ended in 12032
    std::uint32_t m_failure = 0;  // the error that ended the last exchange, 0 when none did
};

} // namespace Skiffline::inet
