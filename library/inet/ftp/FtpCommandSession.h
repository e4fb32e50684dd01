// A file-transfer session that speaks FTP's commands, on CurlFileSession: libcurl keeps the
// logged-in control connection (and with it the server's current directory) from one
// exchange to the next. The directory operations go as quote commands whose replies the
// header callback keeps, each with libcurl's "*" prefix so that a refusal leaves the
// connection open; transfers and listings name their path without libcurl's own CWD, so the
// server's current directory is the one the client set.
//
// A control connection that the server ended is made again by libcurl with a new log-in, in
// the login directory: the session remembers the directory the client reached, and an
// exchange that finds itself on a new control connection is made again with the way back to
// that directory first (known when libcurl opens the connection's socket, before anything of
// the exchange is sent).
#pragma once

#include "../files/CurlFileSession.h"
#include "FtpsSessionTable.h"
#include "FtpReplyLog.h"

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Skiffline::inet {

struct Scheme;

class FtpCommandSession final : public CurlFileSession {
public:
    // Connects and logs in (anonymously with the password "anonymous@" when userName is null
    // or empty), the control and data connections carried as the scheme's row says (ftp, ftpes
    // or ftps); port 0 means the scheme's default port. With TLS the server's certificate and
    // name are checked as for HTTPS (12045, 12037, 12038, 12157), and a server that refuses
    // AUTH TLS ends the log-in with 12157: nothing falls back to the clear. passive: data
    // connections by EPSV, then PASV; otherwise active ones by EPRT, then PORT, taken only
    // from the control connection's peer (another host's connection is refused and the
    // server's awaited until the receive time-out).
    // Failures: 12015 for a refused log-in (with the server's reply), 12029 refused, 12007
    // unknown host, 12002 no answer in time, 12017 cancelled through the token.
    static Status open(const Scheme& scheme, std::string_view server, std::uint16_t port,
                       const char* userName, const char* password, bool passive,
                       const TimeoutOptions& timeouts, std::shared_ptr<CancelToken> cancel,
                       std::unique_ptr<FtpCommandSession>& session);
    // Says QUIT on the control connection and closes it.
    ~FtpCommandSession() override;

    Status currentDirectory(std::string& directory) override;
    Status changeDirectory(const std::string& directory) override;
    Status createDirectory(const std::string& directory) override;
    Status deleteFile(const std::string& name) override;
    Status renameFile(const std::string& existing, const std::string& newName) override;
    // MLSD where the server offers it (asked with FEAT once), else LIST.
    Status list(ListedEntries& entries) override;
    // SIZE, after TYPE I. A size that is not a plain decimal number ("213 -40000") is
    // 12152: a length read from it would be another's.
    Status fileSize(const std::string& name, std::uint64_t& size) override;
    // MDTM, where FEAT lists it.
    Status fileTime(const std::string& name, std::string& time) override;
    // A download from an offset is sized first (SIZE and REST 0, on the control connection
    // alone): one that is already whole opens no data connection and gives an empty body, one
    // past the end fails with 38, one from a server that refuses REST with its reply, and the
    // rest comes after REST (also where SIZE is refused, and for text, whose size here is not
    // the server's). An upload sends REST before STOR, or APPE where the server refuses REST.
    Status openFile(const std::string& name, Body body, bool ascii, std::uint64_t offset,
                    std::unique_ptr<Transfer>& transfer) override;

private:
    Status libcurlOutcome(const Transfer& transfer) const override;
    // Where a transfer begins: at the start of the file; after an offset that libcurl checks
    // against SIZE and sends as REST (a download); after REST sent right before RETR or STOR;
    // at the end of the server's copy (APPE, an upload).
    enum class From { Start, Resume, Restart, Append };

    FtpCommandSession(const TimeoutOptions& timeouts, std::shared_ptr<CancelToken> cancel);

    // Runs one exchange without a body on url (the lines first), made again with the way back
    // when it found a new control connection; the ended exchange.
    Status exchangeWithoutBody(const std::string& url, const std::vector<std::string>& lines,
                               std::unique_ptr<Transfer>& exchange);
    // The URL of a file of the current directory (or of an absolute path).
    std::string fileUrl(std::string_view name) const;
    // The exchange without a body on a file, which sizes it and tries REST 0 (a refusal is
    // kept in m_restRefused); the ended exchange (12152 for a size that is not a plain decimal
    // number).
    Status probeFile(std::string_view name, std::unique_ptr<Transfer>& probed);
    // The size the last exchange without a body reported for its file; -1 for none.
    curl_off_t reportedSize() const;
    // Begins a download of name after its first offset bytes (see openFile).
    Status resumeDownload(const std::string& name, bool ascii, std::uint64_t offset,
                          std::unique_ptr<Transfer>& transfer);
    // Sends the command lines in one exchange; replies gets one reply per line. A failure is
    // the exchange's as a whole (no connection, time-out, bad reply).
    Status commands(const std::vector<std::string>& lines, std::vector<FtpReply>& replies);
    // One command; a success when the reply's class is success (2 done, 3 go on), else 12003.
    Status command(const std::string& line, unsigned success);
    // Begins a body exchange of path, or with listCommand a listing of the current directory,
    // from offset as from says.
    Status beginTransfer(std::string_view path, Exchange exchange, bool ascii,
                         const char* listCommand, std::uint64_t offset, From from,
                         std::unique_ptr<Transfer>& transfer);
    std::unique_ptr<Transfer> startExchange(Exchange exchange, bool ascii);
    void prepare(const std::string& url, const std::vector<std::string>& quotes);
    // FEAT, asked once: whether the server offers MLSD (MLST) and MDTM.
    Status readFeatures();
    Status offersMlsd(bool& mlsd);
    // One listing of the current directory (see list).
    Status listOnce(ListedEntries& entries);

    // A transfer that libcurl ended before the server's final reply failed.
    Status afterTransfer(const Transfer& transfer) override;
    bool headerLine(std::string_view line) override;
    // A socket to the server's control port is a new control connection, in the login
    // directory.
    bool mayOpenSocket(const curl_sockaddr& address) override;

    bool fromServer(curl_socket_t socket) const;
    bool awaitServerDataConnection(curl_socket_t accepted);
    static int onSocketOption(void* self, curl_socket_t socket, curlsocktype purpose);

    curl_slist* m_preQuotes = nullptr; // the REST right before RETR or STOR
    FtpReplyLog m_replies;
    std::string m_directory;   // the absolute directory the client reached; empty: login's
    bool m_wayBack = false;    // this exchange begins with the CWD back to m_directory
    bool m_newControl = false; // this exchange found the control connection gone
    bool m_dropControl = false; // the next exchange opens a new control connection
    int m_mlsd = -1;           // -1 not asked yet, 0 no, 1 yes
    bool m_mdtm = false;       // FEAT lists MDTM (known once m_mlsd is)
    bool m_mlstOptions = false; // the listing's facts must be asked for with OPTS MLST
    // The server's refusal of REST, once a file's sizing met one: a transfer from an offset
    // then opens no data connection that the refusal would leave unused (on FTPS, one that
    // took up the TLS session that the next data connection must resume).
    std::optional<FtpReply> m_restRefused;
    // With TLS: each control connection's session, which its data connections resume (a new
    // control connection has a connection id of its own).
    std::unique_ptr<FtpsSessionTable> m_tlsSessions;
};

} // namespace Skiffline::inet
