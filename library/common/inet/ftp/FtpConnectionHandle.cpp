#include "FtpConnectionHandle.h"

#include "../CurlGlobal.h"
#include "../ErrorCodes.h"
#include "../InternetApi.h"
#include "../LastError.h"
#include "../SessionHandle.h"

#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Skiffline::inet {

namespace {

constexpr std::uint16_t kDefaultPort = 21;
// libcurl's delivery size for a binary body: fewer callbacks per buffer filled.
constexpr long kReceiveChunk = 128 * 1024;

// Whole seconds, rounded up, for the libcurl options that take no milliseconds.
long ceilSeconds(std::chrono::milliseconds ms)
{
    return static_cast<long>((ms.count() + 999) / 1000);
}

// The path in URL form: every byte but the unreserved ones and "/" as %XX.
std::string encodePath(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                           c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A host name for a URL: an IPv6 address goes between brackets.
std::string urlHost(std::string_view server)
{
    if (server.find(':') != std::string_view::npos && server.front() != '[')
        return "[" + std::string(server) + "]";
    return std::string(server);
}

} // namespace

FtpConnectionHandle::FtpConnectionHandle() : Handle(HandleKind::FtpConnection) {}

FtpConnectionHandle::~FtpConnectionHandle()
{
    // Between exchanges the easy handle is outside the multi handle, whose connection cache
    // holds the control connection: its clean-up says QUIT to the server.
    if (m_easy)
        curl_easy_cleanup(m_easy);
    if (m_multi)
        curl_multi_cleanup(m_multi);
    curl_slist_free_all(m_quotes);
}

std::shared_ptr<FtpConnectionHandle> FtpConnectionHandle::open(const SessionHandle& session,
                                                               std::string_view server,
                                                               std::uint16_t port,
                                                               const char* userName,
                                                               const char* password,
                                                               std::uint32_t flags)
{
    ensureCurlInitialized();
    std::shared_ptr<FtpConnectionHandle> connection(new FtpConnectionHandle());
    connection->m_multi = curl_multi_init();
    connection->m_easy = curl_easy_init();
    if (!connection->m_multi || !connection->m_easy) {
        fail(kInternalError);
        return nullptr;
    }
    CURL* easy = connection->m_easy;
    connection->m_cancel = session.cancelToken;
    connection->m_baseUrl = "ftp://" + urlHost(server) + ":" +
                            std::to_string(port ? port : kDefaultPort) + "/";

    const bool anonymous = !userName || !*userName;
    curl_easy_setopt(easy, CURLOPT_USERNAME, anonymous ? "anonymous" : userName);
    curl_easy_setopt(easy, CURLOPT_PASSWORD,
                     anonymous ? "anonymous@" : (password ? password : ""));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The control connection carries state (the current directory) that a proxy in between
    // could not keep: FTP connections are always made directly.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // The data connection goes to the control connection's peer, whatever a PASV reply says.
    curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPRT, 1L);
    if (!(flags & kFlagPassive)) {
        curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        // The listening socket is known by its opening, the accepted one checked for its peer.
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &FtpConnectionHandle::onOpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, connection.get());
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &FtpConnectionHandle::onSocketOption);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, connection.get());
    }
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // libcurl would not reuse a connection idle for two minutes and log in anew, in the
    // login directory; an idle connection is given up only when the server ends it.
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 365L * 24 * 3600);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &FtpConnectionHandle::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, connection.get());

    // The log-in: an exchange without a body.
    std::vector<FtpReply> none;
    if (!connection->commands({}, none))
        return nullptr;
    return connection;
}

void FtpConnectionHandle::prepare(std::string url, const std::vector<std::string>& quotes)
{
    m_replies.clear();
    curl_slist_free_all(m_quotes);
    m_quotes = nullptr;
    // After libcurl lost the control connection it logs in again and lands in the login
    // directory: go back to where the client was before anything else.
    if (!controlConnectionUsable() && !m_directory.empty())
        m_quotes = curl_slist_append(m_quotes, ("CWD " + m_directory).c_str());
    for (const auto& line : quotes)
        m_quotes = curl_slist_append(m_quotes, ("*" + line).c_str());
    curl_easy_setopt(m_easy, CURLOPT_QUOTE, m_quotes);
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

bool FtpConnectionHandle::controlConnectionUsable() const
{
    // libcurl closes the control connection after some failures and after a transfer that
    // was cut off. It also gives up an idle one that has become readable (closed by the
    // server, or a time-out notice pending), as this test does.
    if (m_controlSocket == CURL_SOCKET_BAD)
        return false;
    pollfd idle{m_controlSocket, POLLIN, 0};
    return ::poll(&idle, 1, 0) == 0;
}

std::unique_ptr<TransferEngine> FtpConnectionHandle::startExchange(Body body, bool ascii)
{
    m_lastOpened = CURL_SOCKET_BAD;
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, body == Body::Upload ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, body == Body::None ? 1L : 0L);
    auto exchange = std::make_unique<TransferEngine>(
        m_multi, m_easy,
        TransferEngine::Limits{m_timeouts.connectTimeout(), m_timeouts.receiveTimeout()},
        m_cancel.get());
    if (body == Body::Upload)
        exchange->sendPushed(std::nullopt);
    else
        exchange->receiveBody(ascii, kReceiveChunk);
    m_active = exchange.get();
    // Runs until the body begins to flow or the exchange ends.
    if (exchange->start())
        exchange->drive([&] { return exchange->bodyStarted() || exchange->sendAsked(); });
    return exchange;
}

bool FtpConnectionHandle::commands(const std::vector<std::string>& lines,
                                   std::vector<FtpReply>& replies)
{
    replies.clear();
    prepare(m_baseUrl, lines);
    auto exchange = startExchange(Body::None, false);
    exchange->runToEnd();
    m_active = nullptr;
    m_controlSocket = exchange->finish();
    if (exchange->error())
        return failTransfer(*exchange);
    const auto& all = m_replies.replies();
    if (all.size() < lines.size())
        return fail(kInvalidServerResponse);
    replies.assign(all.end() - static_cast<long>(lines.size()), all.end());
    return true;
}

std::unique_ptr<TransferEngine> FtpConnectionHandle::beginTransfer(std::string_view path,
                                                                   Body body, bool ascii,
                                                                   const char* listCommand)
{
    const auto begin = [&](bool withSize) {
        prepare(m_baseUrl + encodePath(path), {});
        if (listCommand)
            curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, listCommand);
        curl_easy_setopt(m_easy, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
        // Without the size libcurl sends RETR at once.
        curl_easy_setopt(m_easy, CURLOPT_IGNORE_CONTENT_LENGTH, withSize ? 0L : 1L);
        return startExchange(body, ascii);
    };
    auto transfer = begin(true);
    // libcurl asks for a binary download's size first, to find a short transfer, and takes a
    // refused SIZE for a missing file; several servers refuse SIZE for files they serve. The
    // RETR decides then.
    if (body == Body::Download && !ascii && !listCommand && transfer->done() &&
        transfer->result() == CURLE_REMOTE_FILE_NOT_FOUND && !transfer->stopped()) {
        m_controlSocket = transfer->finish();
        transfer.reset();
        transfer = begin(false);
    }
    // A transfer that failed after its body began reports that at its reads and its end.
    if (transfer->done() && transfer->error() && !transfer->bodyStarted()) {
        endTransfer(std::move(transfer));
        return nullptr;
    }
    return transfer;
}

bool FtpConnectionHandle::endTransfer(std::unique_ptr<TransferEngine> transfer)
{
    m_controlSocket = transfer->finish();
    m_active = nullptr;
    if (transfer->done() && transfer->error())
        return failTransfer(*transfer);
    return true;
}

bool FtpConnectionHandle::failTransfer(const TransferEngine& transfer)
{
    // The engine's own reasons (a stall, a cancel, a refused data connection) stand as they are.
    if (transfer.stopped())
        return fail(transfer.error());
    const CURLcode result = transfer.result();
    if (result == CURLE_OPERATION_TIMEDOUT || result == CURLE_FTP_ACCEPT_TIMEOUT)
        return fail(kTimeout);
    if (m_replies.overflowed())
        return fail(kInvalidServerResponse);
    const auto reply = m_replies.last();
    if (result == CURLE_LOGIN_DENIED) {
        setLastResponse(reply.code, reply.text);
        return fail(kLoginFailure);
    }
    if (reply.code >= 400)
        return failWithReply(reply.code, reply.text);
    return fail(transfer.error());
}

bool FtpConnectionHandle::offersMlsd(bool& ok)
{
    ok = true;
    if (m_mlsd >= 0)
        return m_mlsd == 1;
    std::vector<FtpReply> replies;
    if (!commands({"FEAT"}, replies)) {
        ok = false;
        return false;
    }
    // RFC 3659: a server that offers MLST offers MLSD too.
    const auto& text = replies.front().text;
    m_mlsd = replies.front().code == 211 && (text.find("\r\n MLST") != std::string::npos ||
                                             text.find("\r\n MLSD") != std::string::npos);
    if (m_mlsd) {
        // Ask for the facts the listing uses; a server that knows fewer keeps to those.
        std::vector<FtpReply> ignored;
        commands({"OPTS MLST type;size;sizd;modify;create;perm;unix.mode;"}, ignored);
    }
    return m_mlsd == 1;
}

bool FtpConnectionHandle::queryOption(std::uint32_t option, void* buffer,
                                      std::uint32_t* bufferLength)
{
    bool result = false;
    // The return value tells whether m_timeouts took the option, and result how it went; an option
    // it does not take fails with kInvalidOption.
    if (m_timeouts.query(option, buffer, bufferLength, result))
        return result;
    return fail(kInvalidOption);
}

bool FtpConnectionHandle::setOption(std::uint32_t option, const void* buffer,
                                    std::uint32_t bufferLength)
{
    // A time-out of 0 would end every exchange at once.
    const bool timeout = option == TimeoutOptions::kConnectTimeout ||
                         option == TimeoutOptions::kReceiveTimeout;
    // A null buffer or another length skips this check and is left for m_timeouts.set to judge.
    if (timeout && buffer && bufferLength == sizeof(std::uint32_t)) {
        std::uint32_t value = 0;
        // Copied bytewise, since the caller's buffer need not be aligned for a 32-bit value.
        std::memcpy(&value, buffer, sizeof value);
        if (value == 0)
            return fail(kInvalidParameter);
    }
    bool result = false;
    if (m_timeouts.set(option, buffer, bufferLength, result))
        return result;
    return fail(kInvalidOption);
}

std::size_t FtpConnectionHandle::onHeader(char* data, std::size_t size, std::size_t count,
                                          void* self)
{
    auto& connection = *static_cast<FtpConnectionHandle*>(self);
    const auto n = size * count;
    if (connection.m_active)
        connection.m_active->noteActivity(n);
    // Returning less than n makes libcurl end the exchange with an error.
    return connection.m_replies.addLine(std::string_view(data, n)) ? n : 0;
}

curl_socket_t FtpConnectionHandle::onOpenSocket(void* self, curlsocktype,
                                                curl_sockaddr* address)
{
    auto& connection = *static_cast<FtpConnectionHandle*>(self);
    const curl_socket_t socket =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    // The control connection is opened before an active exchange's listening socket.
    connection.m_lastOpened = socket;
    return socket;
}

namespace {

std::string peerAddress(curl_socket_t socket)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    char host[NI_MAXHOST] = {};
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        ::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, nullptr, 0,
                      NI_NUMERICHOST) != 0)
        return {};
    return host;
}

} // namespace

bool FtpConnectionHandle::fromServer(curl_socket_t socket) const
{
    const char* server = nullptr;
    if (curl_easy_getinfo(m_easy, CURLINFO_PRIMARY_IP, &server) != CURLE_OK || !server || !*server)
        return false;
    const auto peer = peerAddress(socket);
    return !peer.empty() && peer == server;
}

int FtpConnectionHandle::onSocketOption(void* self, curl_socket_t socket, curlsocktype purpose)
{
    auto& connection = *static_cast<FtpConnectionHandle*>(self);
    if (purpose != CURLSOCKTYPE_ACCEPT || connection.fromServer(socket))
        return CURL_SOCKOPT_OK;
    return connection.awaitServerDataConnection(socket) ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
}

bool FtpConnectionHandle::awaitServerDataConnection(curl_socket_t accepted)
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
