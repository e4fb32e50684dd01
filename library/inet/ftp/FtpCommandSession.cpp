#include "FtpCommandSession.h"

#include "../CurlGlobal.h"
#include "../ErrorCodes.h"
#include "../Schemes.h"
#include "../TlsPolicy.h"
#include "../UrlBuilder.h"
#include "CommandText.h"
#include "DataPeer.h"
#include "FtpFeatures.h"
#include "../files/ListingParser.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Skiffline::inet {

namespace {

std::string_view trimmedEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// What a one-line reply says after its code and the space.
std::string_view afterCode(std::string_view reply)
{
    return reply.size() > 4 ? reply.substr(4) : std::string_view();
}

// The text of a size as RFC 3659 writes it: decimal digits alone (as many as a 63-bit number
// holds), maybe followed by spaces.
bool plainDecimal(std::string_view text)
{
    text = trimmedEnd(text);
    return !text.empty() && text.size() <= 18 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}
// Whole seconds, rounded up, for the libcurl options that take no milliseconds.
long ceilSeconds(std::chrono::milliseconds ms)
{
    return static_cast<long>((ms.count() + 999) / 1000);
}

// The directory of a 257 reply: the text between the first quote and its closing quote,
// a doubled quote standing for one quote. Nothing when the closing quote is missing, or when
// the text holds a NUL: no path can, and handed on it would name another directory.
std::optional<std::string> quotedDirectory(std::string_view reply)
{
    const auto newline = reply.find('\r');
    if (newline != std::string_view::npos)
        reply = reply.substr(0, newline);
    const auto open = reply.find('"');
    if (open == std::string_view::npos)
        return std::nullopt;
    std::string directory;
    for (auto i = open + 1; i < reply.size(); ++i) {
        if (reply[i] != '"') {
            directory += reply[i];
        } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
            directory += '"';
            ++i;
        } else if (directory.find('\0') != std::string::npos) {
            return std::nullopt;
        } else {
            return directory;
        }
    }
    return std::nullopt;
}

} // namespace

FtpCommandSession::FtpCommandSession(const TimeoutOptions& timeouts,
                                     std::shared_ptr<CancelToken> cancel)
    : CurlFileSession(timeouts, std::move(cancel))
{
}

FtpCommandSession::~FtpCommandSession()
{
    curl_slist_free_all(m_preQuotes);
}

Status FtpCommandSession::open(const Scheme& scheme, std::string_view server, std::uint16_t port,
                               const char* userName, const char* password, bool passive,
                               const TimeoutOptions& timeouts,
                               std::shared_ptr<CancelToken> cancel,
                               std::unique_ptr<FtpCommandSession>& opened)
{
    std::unique_ptr<FtpCommandSession> session(new FtpCommandSession(timeouts, std::move(cancel)));
    if (auto status = session->makeHandles(); !status)
        return status;
    CURL* easy = session->m_easy;
    // libcurl's ftps:// is TLS from the first byte; explicit TLS is its ftp:// with TLS asked.
    const bool implicit = scheme.transport == Transport::ImplicitTls;
    session->m_port = port ? port : scheme.defaultPort;
    session->m_baseUrl = url::compose(implicit ? "ftps" : "ftp", server, session->m_port, 0, "/");

    const bool anonymous = !userName || !*userName;
    curl_easy_setopt(easy, CURLOPT_USERNAME, anonymous ? "anonymous" : userName);
    curl_easy_setopt(easy, CURLOPT_PASSWORD,
                     anonymous ? "anonymous@" : (password ? password : ""));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, implicit ? "ftps" : "ftp");
    if (scheme.transport != Transport::Clear) {
        // TLS on the control connection and every data connection, or no session at all; each
        // data connection resumes the TLS session of its control connection, as servers that
        // insist on it require.
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        applyTlsPolicy(easy);
        session->m_tlsSessions = std::make_unique<FtpsSessionTable>();
        session->m_tlsSessions->install(easy);
    }
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // The data connection goes to the control connection's peer, whatever a PASV reply says.
    curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPRT, 1L);
    if (!passive) {
        // An accepted data connection is checked for its peer.
        curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &FtpCommandSession::onSocketOption);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, session.get());
    }

    // The log-in: an exchange without a body.
    std::vector<FtpReply> none;
    if (auto status = session->commands({}, none); !status)
        return status;
    opened = std::move(session);
    return {};
}

// --- exchanges ------------------------------------------------------------------------------

void FtpCommandSession::prepare(const std::string& url, const std::vector<std::string>& quotes)
{
    m_replies.clear();
    m_newControl = false;
    // A new control connection in place of one that is out of step (the cache holds one, so
    // the old one is closed once the new one is made).
    curl_easy_setopt(m_easy, CURLOPT_FRESH_CONNECT, m_dropControl ? 1L : 0L);
    std::vector<std::string> lines;
    if (m_wayBack)
        lines.push_back("CWD " + m_directory);
    for (const auto& line : quotes)
        lines.push_back("*" + line);
    setQuotes(lines);
    curl_slist_free_all(m_preQuotes);
    m_preQuotes = nullptr;
    curl_easy_setopt(m_easy, CURLOPT_PREQUOTE, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(m_easy, CURLOPT_APPEND, 0L);
    curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(m_easy, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(m_timeouts.connectTimeout().count()));
    curl_easy_setopt(m_easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     ceilSeconds(m_timeouts.receiveTimeout()));
    curl_easy_setopt(m_easy, CURLOPT_ACCEPTTIMEOUT_MS,
                     static_cast<long>(m_timeouts.receiveTimeout().count()));
}

std::unique_ptr<Transfer> FtpCommandSession::startExchange(Exchange exchange, bool ascii)
{
    return CurlFileSession::startExchange(exchange, ascii ? Text::ByLibcurl : Text::Binary);
}

Status FtpCommandSession::exchangeWithoutBody(const std::string& url,
                                              const std::vector<std::string>& lines,
                                              std::unique_ptr<Transfer>& exchange)
{
    for (;;) {
        prepare(url, lines);
        exchange.reset(); // one transfer at a time on the easy handle
        exchange = startExchange(Exchange::Commands, false);
        exchange->runToEnd();
        exchange->finish();
        m_active = nullptr;
        if (m_newControl && !m_wayBack) {
            m_wayBack = true; // nothing went out: go back first, then send the lines
            continue;
        }
        m_wayBack = false;
        if (exchange->error()) {
            auto status = outcomeOf(*exchange);
            exchange.reset();
            return status;
        }
        return {};
    }
}

std::string FtpCommandSession::fileUrl(std::string_view name) const
{
    return m_baseUrl + url::escaped(name, url::notUnreservedOrSlash);
}

curl_off_t FtpCommandSession::reportedSize() const
{
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    return length;
}

Status FtpCommandSession::commands(const std::vector<std::string>& lines,
                                   std::vector<FtpReply>& replies)
{
    replies.clear();
    std::unique_ptr<Transfer> exchange;
    if (auto status = exchangeWithoutBody(m_baseUrl, lines, exchange); !status)
        return status;
    const auto& all = m_replies.replies();
    if (all.size() < lines.size())
        return Status::error(kInvalidServerResponse);
    replies.assign(all.end() - static_cast<long>(lines.size()), all.end());
    return {};
}

Status FtpCommandSession::command(const std::string& line, unsigned success)
{
    std::vector<FtpReply> replies;
    if (auto status = commands({line}, replies); !status)
        return status;
    const auto& reply = replies.front();
    if (reply.code / 100 != success)
        return Status::refused(reply.code, reply.text);
    return {};
}

Status FtpCommandSession::beginTransfer(std::string_view path, Exchange exchange, bool ascii,
                                        const char* listCommand, std::uint64_t offset, From from,
                                        std::unique_ptr<Transfer>& transfer)
{
    const auto begin = [&](bool withSize, From at) {
        for (;;) {
            prepare(fileUrl(path), {});
            if (listCommand)
                curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, listCommand);
            curl_easy_setopt(m_easy, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
            // Without the size libcurl sends RETR at once (and leaves a resume offset out).
            curl_easy_setopt(m_easy, CURLOPT_IGNORE_CONTENT_LENGTH, withSize ? 0L : 1L);
            if (at == From::Resume) {
                // libcurl checks the offset against the size and sends REST before RETR.
                curl_easy_setopt(m_easy, CURLOPT_RESUME_FROM_LARGE,
                                 static_cast<curl_off_t>(offset));
            } else if (at == From::Restart) {
                // REST right before RETR or STOR: the server reads or writes from there, and
                // keeps what is before.
                m_preQuotes = curl_slist_append(m_preQuotes,
                                                ("REST " + std::to_string(offset)).c_str());
                curl_easy_setopt(m_easy, CURLOPT_PREQUOTE, m_preQuotes);
            } else if (at == From::Append) {
                curl_easy_setopt(m_easy, CURLOPT_APPEND, 1L);
            }
            auto begun = startExchange(exchange, ascii);
            if (!m_newControl || m_wayBack) {
                m_wayBack = false;
                return begun;
            }
            begun->finish();
            m_wayBack = true; // nothing went out: go back first, then begin the transfer
        }
    };
    // REST goes right before RETR only when libcurl asks for no size in between.
    transfer = begin(exchange != Exchange::Download || from != From::Restart, from);
    // libcurl asks for a binary download's size first, to find a short transfer, and takes a
    // refused SIZE for a missing file; several servers refuse SIZE for files they serve. The
    // RETR decides then, after REST for a download from an offset.
    if (exchange == Exchange::Download && !ascii && !listCommand && from != From::Restart &&
        transfer->done() && transfer->curlCode() == CURLE_REMOTE_FILE_NOT_FOUND &&
        !transfer->stopped()) {
        transfer->finish();
        transfer.reset();
        transfer = begin(false, from == From::Resume ? From::Restart : from);
    }
    return settleStart(transfer);
}

Status FtpCommandSession::afterTransfer(const Transfer& transfer)
{
    // libcurl can end an exchange without an error before the server's final reply came:
    // with a data connection that the server opened (active mode) whose TLS handshake was
    // still under way, it reads no data at all. The reply the server sends yet would answer
    // the next command on this control connection, and the data may be short: the exchange
    // failed, and the next one begins on a new control connection.
    if (transfer.done() && m_replies.last().code / 100 == 1) {
        m_dropControl = true;
        return Status::error(kConnectionAborted);
    }
    return {};
}

Status FtpCommandSession::libcurlOutcome(const Transfer& transfer) const
{
    const CURLcode result = transfer.curlCode();
    if (result == CURLE_OPERATION_TIMEDOUT || result == CURLE_FTP_ACCEPT_TIMEOUT)
        return Status::error(kTimeout);
    if (m_replies.overflowed())
        return Status::error(kInvalidServerResponse);
    const auto reply = m_replies.last();
    // A server that refuses AUTH TLS is no channel to log in over, whatever its reply says.
    if (result == CURLE_USE_SSL_FAILED)
        return Status::withReply(kSecurityChannelError, {reply.code, reply.text});
    if (result == CURLE_LOGIN_DENIED)
        return Status::withReply(kLoginFailure, {reply.code, reply.text});
    if (reply.code >= 400)
        return Status::refused(reply.code, reply.text);
    return transfer.result();
}

// --- operations -----------------------------------------------------------------------------

Status FtpCommandSession::currentDirectory(std::string& directory)
{
    std::vector<FtpReply> replies;
    if (auto status = commands({"PWD"}, replies); !status)
        return status;
    const auto& reply = replies.front();
    if (reply.code != 257)
        return Status::refused(reply.code, reply.text);
    auto parsed = quotedDirectory(reply.text);
    if (!parsed)
        return Status::error(kInvalidServerResponse);
    directory = std::move(*parsed);
    return {};
}

Status FtpCommandSession::changeDirectory(const std::string& directory)
{
    if (auto status = command("CWD " + directory, 2); !status)
        return status;
    // Where the change led, for a control connection that has to be made again later: the
    // path as written, from the directory before (at first the login directory, which
    // libcurl asked with PWD), which the server resolves the same way again. Asking PWD would
    // cost a round trip for an answer that is known.
    if (directory.starts_with('/')) {
        m_directory = directory;
        return {};
    }
    std::string base = m_directory;
    if (base.empty()) {
        const char* entry = nullptr;
        if (curl_easy_getinfo(m_easy, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
            base = entry;
    }
    // A directory that no command could name is not remembered: a new log-in then stays in
    // the login directory, as after a report that cannot be read.
    if (base.empty() || !sendableInCommand(base)) {
        m_directory.clear();
        return {};
    }
    m_directory = base + (base.ends_with('/') ? "" : "/") + directory;
    return {};
}

Status FtpCommandSession::createDirectory(const std::string& directory)
{
    return command("MKD " + directory, 2);
}

Status FtpCommandSession::deleteFile(const std::string& name)
{
    return command("DELE " + name, 2);
}

Status FtpCommandSession::renameFile(const std::string& existing, const std::string& newName)
{
    // RNTO only follows an RNFR that the server accepted.
    if (auto status = command("RNFR " + existing, 3); !status)
        return status;
    return command("RNTO " + newName, 2);
}

Status FtpCommandSession::readFeatures()
{
    if (m_mlsd >= 0)
        return {};
    std::vector<FtpReply> replies;
    if (auto status = commands({"FEAT"}, replies); !status)
        return status;
    // RFC 3659: a server that offers MLST offers MLSD too.
    const auto& text = replies.front().text;
    const bool listed = replies.front().code == 211;
    m_mlsd = listed && (text.find("\r\n MLST") != std::string::npos ||
                        text.find("\r\n MLSD") != std::string::npos);
    m_mdtm = listed && text.find("\r\n MDTM") != std::string::npos;
    m_mlstOptions = m_mlsd && !mlstFactsSent(text, kMlstFacts);
    return {};
}

Status FtpCommandSession::offersMlsd(bool& mlsd)
{
    const bool asked = m_mlsd >= 0;
    if (auto status = readFeatures(); !status)
        return status;
    if (!asked && m_mlstOptions) {
        // Ask for the facts the listing uses; a server that knows fewer keeps to those.
        std::vector<FtpReply> ignored;
        (void)commands({"OPTS MLST " + std::string(kMlstFacts)}, ignored);
    }
    mlsd = m_mlsd == 1;
    return {};
}

Status FtpCommandSession::list(ListedEntries& entries)
{
    // A listing that libcurl ended before the server's final reply is asked once more, on a
    // new control connection: it changes nothing on the server.
    for (int attempt = 0;; ++attempt) {
        auto status = listOnce(entries);
        if (status || attempt == 1 || status.code() != kConnectionAborted || !m_dropControl)
            return status;
    }
}

Status FtpCommandSession::listOnce(ListedEntries& entries)
{
    bool mlsd = false;
    if (auto status = offersMlsd(mlsd); !status)
        return status;
    std::unique_ptr<Transfer> transfer;
    if (auto status = beginTransfer({}, Exchange::Download, false, mlsd ? "MLSD" : "LIST", 0,
                                    From::Start, transfer);
        !status)
        return status;
    return readEntries(std::move(transfer), mlsd, entries);
}

Status FtpCommandSession::probeFile(std::string_view name, std::unique_ptr<Transfer>& probed)
{
    // Without a body libcurl asks for the size of a file it names (TYPE I, SIZE) and whether
    // the server takes REST (REST 0), the last command.
    if (auto status = exchangeWithoutBody(fileUrl(name), {}, probed); !status)
        return status;
    // libcurl reads "213 -40000" as 40000: a size in any other form than digits is no size,
    // and nothing is sent from it.
    for (const auto& reply : m_replies.replies()) {
        if (reply.code == 213 && !plainDecimal(afterCode(reply.text))) {
            probed.reset();
            return Status::error(kInvalidServerResponse);
        }
    }
    if (m_replies.last().code >= 400)
        m_restRefused = m_replies.last();
    return {};
}

Status FtpCommandSession::fileTime(const std::string& name, std::string& time)
{
    time.clear();
    if (auto status = readFeatures(); !status)
        return status;
    if (!m_mdtm)
        return {};
    std::vector<FtpReply> replies;
    if (auto status = commands({"MDTM " + name}, replies); !status)
        return status;
    // A refusal (no such file) leaves it to the transfer to say so.
    const auto& reply = replies.front();
    const std::string_view value = trimmedEnd(afterCode(reply.text));
    if (reply.code != 213)
        return {};
    if (value.size() < 14 || value.size() > 32 ||
        value.find_first_not_of("0123456789.") != std::string_view::npos)
        return Status::error(kInvalidServerResponse);
    time = value;
    return {};
}

Status FtpCommandSession::fileSize(const std::string& name, std::uint64_t& size)
{
    std::unique_ptr<Transfer> probed;
    if (auto status = probeFile(name, probed); !status)
        return status;
    if (const auto length = reportedSize(); length >= 0) {
        size = static_cast<std::uint64_t>(length);
        return {};
    }
    const auto reply = m_replies.last();
    return reply.code >= 400 ? Status::refused(reply.code, reply.text)
                             : Status::error(kInvalidServerResponse);
}

Status FtpCommandSession::resumeDownload(const std::string& name, bool ascii,
                                         std::uint64_t offset,
                                         std::unique_ptr<Transfer>& transfer)
{
    // A text's length here is not its size on the server, which counts its line ends in the
    // server's way: REST alone.
    if (ascii)
        return beginTransfer(name, Exchange::Download, true, nullptr, offset, From::Restart,
                             transfer);
    // The size decides first, on the control connection alone: a data connection opened and
    // then left unused would use up an FTPS server's TLS session, which the next data
    // connection must resume.
    std::unique_ptr<Transfer> sized;
    if (auto status = probeFile(name, sized); !status && status.code() != kExtendedError)
        return status;
    const curl_off_t size = sized ? reportedSize() : -1;
    // A file already whole: the ended exchange stands for a transfer with an empty body. What
    // libcurl passed on as if it were one (its "Accept-ranges" line) is dropped.
    if (size >= 0 && offset == static_cast<std::uint64_t>(size)) {
        char ignored[256];
        while (sized->read(ignored, sizeof ignored) > 0) {
        }
        transfer = std::move(sized);
        return {};
    }
    // Only one exchange lives at a time on the easy handle: the next one installs its own
    // callbacks, which this one's end would take away.
    sized.reset();
    if (size >= 0 && offset > static_cast<std::uint64_t>(size))
        return Status::error(kOffsetPastEnd);
    // Without REST there is no going on, and no data connection is opened to find that out.
    if (m_restRefused)
        return Status::refused(m_restRefused->code, m_restRefused->text);
    // A server that will not size the file may still serve it: RETR decides, after REST.
    return beginTransfer(name, Exchange::Download, false, nullptr, offset,
                         size < 0 ? From::Restart : From::Resume, transfer);
}

Status FtpCommandSession::openFile(const std::string& name, Body body, bool ascii,
                                   std::uint64_t offset, std::unique_ptr<Transfer>& transfer)
{
    if (body == Body::Download && offset > 0)
        return resumeDownload(name, ascii, offset, transfer);
    if (body == Body::Download)
        return beginTransfer(name, Exchange::Download, ascii, nullptr, 0, From::Start, transfer);
    if (offset == 0)
        return beginTransfer(name, Exchange::Upload, ascii, nullptr, 0, From::Start, transfer);
    // An upload that goes on: REST and STOR, or APPE where the server refuses REST (known
    // from the sizing, or from the REST itself, which ends that exchange before STOR so that
    // nothing of the server's copy is lost).
    if (m_restRefused)
        return beginTransfer(name, Exchange::Upload, ascii, nullptr, offset, From::Append,
                             transfer);
    auto status =
        beginTransfer(name, Exchange::Upload, ascii, nullptr, offset, From::Restart, transfer);
    const auto& replies = m_replies.replies();
    const bool restTaken = std::any_of(replies.begin(), replies.end(),
                                       [](const FtpReply& reply) { return reply.code == 350; });
    if (status || restTaken || status.code() != kExtendedError)
        return status;
    return beginTransfer(name, Exchange::Upload, ascii, nullptr, offset, From::Append, transfer);
}

// --- libcurl's callbacks ----------------------------------------------------------------------

bool FtpCommandSession::headerLine(std::string_view line)
{
    return m_replies.addLine(line);
}

bool FtpCommandSession::mayOpenSocket(const curl_sockaddr& address)
{
    // A socket to the server's control port is a new control connection, in the login
    // directory: when the client had gone elsewhere, the exchange must begin with the way
    // back, and is made again with it before anything of it is sent.
    std::uint16_t port = 0;
    if (address.addr.sa_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in&>(address.addr).sin_port);
    else if (address.addr.sa_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6&>(address.addr).sin6_port);
    if (port == m_port && !m_directory.empty() && !m_wayBack) {
        m_newControl = true;
        return false;
    }
    if (port == m_port)
        m_dropControl = false; // the new control connection is being made
    return true;
}

bool FtpCommandSession::fromServer(curl_socket_t socket) const
{
    return dataPeerIsServer(m_easy, socket);
}

int FtpCommandSession::onSocketOption(void* self, curl_socket_t socket, curlsocktype purpose)
{
    auto& session = *static_cast<FtpCommandSession*>(self);
    if (purpose != CURLSOCKTYPE_ACCEPT || session.fromServer(socket))
        return CURL_SOCKOPT_OK;
    return session.awaitServerDataConnection(socket) ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
}

bool FtpCommandSession::awaitServerDataConnection(curl_socket_t accepted)
{
    // Another host reached the data port first, and libcurl closed its listening socket when
    // it took that connection. The port listens again, and the server's connection, when it
    // comes within the receive time-out, takes the refused one's place.
    const auto stop = [this](std::uint32_t reason) {
        if (m_active)
            m_active->stopWith(reason);
        return false;
    };
    sockaddr_storage port{};
    socklen_t length = sizeof port;
    if (::getsockname(accepted, reinterpret_cast<sockaddr*>(&port), &length) != 0)
        return stop(kNoDataConnection);
    const int listening = ::socket(port.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0)
        return stop(kNoDataConnection);
    // The refused connection still holds the port; both sides must allow the second use.
    const int on = 1;
    ::setsockopt(accepted, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listening, reinterpret_cast<sockaddr*>(&port), length) != 0 ||
        ::listen(listening, 4) != 0) {
        ::close(listening);
        return stop(kNoDataConnection);
    }
    const auto deadline = std::chrono::steady_clock::now() + m_timeouts.receiveTimeout();
    bool placed = false;
    std::uint32_t reason = kTimeout;
    while (!placed) {
        if (m_cancel && m_cancel->cancelled()) {
            reason = kOperationCancelled;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiting{listening, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0)
            continue;
        const int candidate = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (candidate < 0)
            continue;
        if (fromServer(candidate)) {
            placed = ::dup2(candidate, accepted) == accepted;
            if (!placed)
                reason = kNoDataConnection;
        }
        ::close(candidate);
        if (!placed && reason == kNoDataConnection)
            break;
    }
    ::close(listening);
    return placed || stop(reason);
}

} // namespace Skiffline::inet
