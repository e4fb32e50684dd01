// The handle of an FTP connection: one libcurl easy handle in a multi handle of its own, so
// that libcurl keeps the logged-in control connection (and with it the server's current
// directory) from one exchange to the next. Only one exchange runs at a time.
#pragma once

#include "../CancelToken.h"
#include "../Handle.h"
#include "../TimeoutOptions.h"
#include "../TransferEngine.h"
#include "FtpReplyLog.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Skiffline::inet {

class SessionHandle;

class FtpConnectionHandle final : public Handle {
public:
    enum class Body { None, Download, Upload };

    // Connects and logs in (anonymously with the password "anonymous@" when userName is
    // null or empty); port 0 means 21. The connection is always direct: a proxy could not
    // keep the control connection's state. flags 0x08000000: passive data connections (EPSV, then
    // PASV), otherwise active ones (EPRT, then PORT). Null with the last error: 12015 for a
    // refused login (the server's reply kept for InternetGetLastResponseInfo), 12029 refused,
    // 12007 unknown host, 12002 no answer in time, 12017 cancelled through the session's token.
    static std::shared_ptr<FtpConnectionHandle> open(const SessionHandle& session,
                                                     std::string_view server, std::uint16_t port,
                                                     const char* userName, const char* password,
                                                     std::uint32_t flags);
    ~FtpConnectionHandle() override;

    // Sends the command lines in one exchange, each with libcurl's "*" prefix so that a
    // refusal leaves the connection open; replies gets one reply per line. False with the
    // last error when the exchange failed as a whole (no connection, time-out, bad reply).
    bool commands(const std::vector<std::string>& lines, std::vector<FtpReply>& replies);

    // Begins a body exchange: a download or upload of path (relative to the server's current
    // directory unless it starts with "/"), or, with listCommand set ("MLSD", "LIST"), a
    // listing of the current directory. Null with the last error (12003 with the server's
    // reply when it refused). The connection is busy until endTransfer.
    // In active mode the data connection is taken only from the control connection's peer: a
    // connection from any other address is refused, and the server's awaited until the receive
    // time-out (then 12002).
    std::unique_ptr<TransferEngine> beginTransfer(std::string_view path, Body body, bool ascii,
                                                  const char* listCommand);
    // Ends a body exchange; an unfinished one is cut off. False with the last error when it
    // failed (12003 with the reply when the server reported the transfer as failed).
    bool endTransfer(std::unique_ptr<TransferEngine> transfer);
    // Sets the last error for an exchange that ended as transfer did; always false.
    bool failTransfer(const TransferEngine& transfer);

    // True while a file handle's transfer runs; other calls then fail with 12110.
    bool busy() const noexcept { return m_active != nullptr; }
    // Whether the server lists with MLSD (asked with FEAT once). False with the last error
    // in ok when FEAT could not be sent.
    bool offersMlsd(bool& ok);
    // The server's absolute current directory, learned after each change, so that a
    // control connection that libcurl had to open again can return to it.
    void rememberDirectory(std::string directory) { m_directory = std::move(directory); }

    bool queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength) override;
    bool setOption(std::uint32_t option, const void* buffer, std::uint32_t bufferLength) override;

private:
    FtpConnectionHandle();
    void prepare(std::string url, const std::vector<std::string>& quotes);
    std::unique_ptr<TransferEngine> startExchange(Body body, bool ascii);
    // False when libcurl will have to log in again for the next exchange.
    bool controlConnectionUsable() const;
    // Whether a data connection came from the control connection's peer.
    bool fromServer(curl_socket_t socket) const;
    bool awaitServerDataConnection(curl_socket_t accepted);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int onSocketOption(void* self, curl_socket_t socket, curlsocktype purpose);

    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_slist* m_quotes = nullptr;
    std::string m_baseUrl; // "ftp://host:port/"
    TimeoutOptions m_timeouts; // options 2 and 6, also settable on a file handle
    FtpReplyLog m_replies;
    std::shared_ptr<CancelToken> m_cancel; // the session's
    TransferEngine* m_active = nullptr; // the exchange under way, for the callbacks
    curl_socket_t m_lastOpened = CURL_SOCKET_BAD; // in active mode: the listening socket
    std::string m_directory;         // empty: the login directory
    curl_socket_t m_controlSocket = CURL_SOCKET_BAD; // kept by libcurl between exchanges
    int m_mlsd = -1;                 // -1 not asked yet, 0 no, 1 yes
};

} // namespace Skiffline::inet
