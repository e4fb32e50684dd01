#include "FtpConnectionHandle.h"

#include "../CurlGlobal.h"
#include "../ErrorCodes.h"
#include "../InternetApi.h"
#include "../LastError.h"

#include <cstring>
#include <poll.h>

namespace Skiffline::inet {

namespace {

constexpr std::uint16_t kDefaultPort = 21;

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

std::shared_ptr<FtpConnectionHandle> FtpConnectionHandle::open(std::string_view server,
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
    if (!(flags & kFlagPassive))
        curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // libcurl would not reuse a connection idle for two minutes and log in anew, in the
    // login directory; an idle connection is given up only when the server ends it.
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 365L * 24 * 3600);
    // Large receive pieces: fewer callbacks per buffer filled.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024);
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
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(m_timeouts.connectTimeout().count()));
    curl_easy_setopt(m_easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     ceilSeconds(m_timeouts.receiveTimeout()));
    curl_easy_setopt(m_easy, CURLOPT_ACCEPTTIMEOUT_MS,
                     static_cast<long>(m_timeouts.receiveTimeout().count()));
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, ceilSeconds(m_timeouts.receiveTimeout()));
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

std::chrono::milliseconds FtpConnectionHandle::stallLimit() const
{
    return m_timeouts.connectTimeout() + 2 * m_timeouts.receiveTimeout() + std::chrono::seconds(5);
}

bool FtpConnectionHandle::commands(const std::vector<std::string>& lines,
                                   std::vector<FtpReply>& replies)
{
    replies.clear();
    prepare(m_baseUrl, lines);
    CURLcode result = CURLE_OK;
    {
        FtpTransfer exchange(m_multi, m_easy, FtpTransfer::Direction::None, stallLimit());
        m_active = &exchange;
        exchange.start();
        exchange.runToEnd();
        m_active = nullptr;
        result = exchange.result();
        m_controlSocket = exchange.finish();
    }
    if (result != CURLE_OK)
        return failTransfer(result);
    const auto& all = m_replies.replies();
    if (all.size() < lines.size())
        return fail(kInvalidServerResponse);
    replies.assign(all.end() - static_cast<long>(lines.size()), all.end());
    return true;
}

std::unique_ptr<FtpTransfer> FtpConnectionHandle::beginTransfer(std::string_view path,
                                                                FtpTransfer::Direction direction,
                                                                bool ascii,
                                                                const char* listCommand)
{
    prepare(m_baseUrl + encodePath(path), {});
    if (listCommand)
        curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, listCommand);
    curl_easy_setopt(m_easy, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    auto transfer = std::make_unique<FtpTransfer>(m_multi, m_easy, direction, stallLimit());
    m_active = transfer.get();
    transfer->start();
    // A transfer that failed after its body began reports that at its reads and its end.
    if (transfer->done() && transfer->result() != CURLE_OK && !transfer->started()) {
        endTransfer(std::move(transfer));
        return nullptr;
    }
    return transfer;
}

bool FtpConnectionHandle::endTransfer(std::unique_ptr<FtpTransfer> transfer)
{
    const bool finished = transfer->done();
    const auto result = transfer->result();
    m_controlSocket = transfer->finish();
    transfer.reset();
    m_active = nullptr;
    if (finished && result != CURLE_OK)
        return failTransfer(result);
    return true;
}

bool FtpConnectionHandle::failTransfer(CURLcode result)
{
    // An active data connection the server never made is a time-out like any other.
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
    return fail(internetErrorFromCurl(result));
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
    if (timeout && buffer && bufferLength == sizeof(std::uint32_t)) {
        std::uint32_t value = 0;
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
        connection.m_active->noteActivity();
    // Returning less than n makes libcurl end the exchange with an error.
    return connection.m_replies.addLine(std::string_view(data, n)) ? n : 0;
}

} // namespace Skiffline::inet
