// What the file-transfer sessions that libcurl drives share: one easy handle on the session's
// own Driver, whose connection cache keeps the logged-in connection (FTP's control connection,
// the SSH session) from one exchange to the next; the exchanges begun on it, the listing read
// within its bounds, the end of a transfer, and the callbacks every exchange installs. The
// protocol's session adds its URLs, commands and the meaning of its failures.
#pragma once

#include "../CancelToken.h"
#include "../Driver.h"
#include "../TimeoutOptions.h"
#include "FileSession.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Skiffline::inet {

class CurlFileSession : public FileSession {
public:
    // Closes the easy handle (and with the driver the connection it left in the cache).
    ~CurlFileSession() override;

    Status closeFile(std::unique_ptr<Transfer> transfer) final;
    // The transfer's own reasons (a stall, a cancel, a refused data connection) stand as they
    // are; libcurl's results the protocol reads with the server's replies.
    Status outcomeOf(const Transfer& transfer) const final;

protected:
    // The exchanges of a session: commands only, a body received, a body pushed.
    enum class Exchange { Commands, Download, Upload };
    // How a text body's line ends are turned: not at all (binary), by libcurl (FTP's ASCII
    // type), or on this side (a protocol that moves bytes only).
    enum class Text { Binary, ByLibcurl, Converted };

    // A listing longer than this is refused rather than held in memory.
    static constexpr std::size_t kMaxListingLength = 64u << 20;
    // Every entry takes about 100 bytes however short its line: a listing of more lines than
    // this is refused too, so that short lines cannot multiply the memory the length bound
    // allows. A million lines is about what that length holds of ordinary lines.
    static constexpr std::size_t kMaxListingLines = 1'000'000;

    CurlFileSession(const TimeoutOptions& timeouts, std::shared_ptr<CancelToken> cancel);

    // Makes the easy handle, with the options every exchange has (the header and socket
    // callbacks here, no signals, no proxy: the connection carries state that a proxy could
    // not keep); 12004 when libcurl could not.
    Status makeHandles();
    // The easy handle's quote commands before the next exchange, in this order.
    void setQuotes(const std::vector<std::string>& lines);
    // Sets the next exchange up on the easy handle, starts it and runs it until its body
    // begins to flow or it ends.
    std::unique_ptr<Transfer> startExchange(Exchange exchange, Text text);
    // A transfer that ended with an error before its body began is closed here, and its
    // outcome given; one that goes on (or failed later, which its reads and its end report)
    // is left to the caller.
    Status settleStart(std::unique_ptr<Transfer>& transfer);
    // Runs an exchange without a body to its end; its outcome.
    Status runToEnd(std::unique_ptr<Transfer> exchange);
    // Reads a listing's whole body within the listing's bounds and closes its transfer.
    Status readListing(std::unique_ptr<Transfer> transfer, std::string& text);
    // Reads a listing (machineListing: MLSD's facts, else long lines) and parses it; 12152 for
    // text of which no line is an entry.
    Status readEntries(std::unique_ptr<Transfer> transfer, bool machineListing,
                       ListedEntries& entries);

    // The outcome of a transfer that libcurl ended with an error.
    virtual Status libcurlOutcome(const Transfer& transfer) const = 0;
    // What a protocol adds at the end of a transfer that libcurl ended without an error.
    virtual Status afterTransfer(const Transfer&) { return {}; }
    // A header line of libcurl's (a reply, a quote command's report); false ends the exchange
    // with an error.
    virtual bool headerLine(std::string_view line) = 0;
    // Whether libcurl may open a socket to address now; false makes the exchange fail before
    // anything of it is sent.
    virtual bool mayOpenSocket(const curl_sockaddr&) { return true; }
    // The socket libcurl opened.
    virtual void socketOpened(curl_socket_t) {}

    Transfer::Limits limits() const;

    CURL* m_easy = nullptr;
    const TimeoutOptions& m_timeouts; // the connection handle's, settable on a file handle
    std::shared_ptr<CancelToken> m_cancel;
    Transfer* m_active = nullptr; // the exchange under way, for the callbacks
    std::string m_baseUrl;        // scheme, host and port
    std::uint16_t m_port = 0;

private:
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);

    Driver m_driver; // outlives the easy handle, which the destructor's body closes
    curl_slist* m_quotes = nullptr;
};

} // namespace Skiffline::inet
