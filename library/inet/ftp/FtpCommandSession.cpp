#include "FtpCommandSession.h"

#include "../CurlGlobal.h"
#include "../ErrorCodes.h"
#include "../LastError.h"
#include "../Schemes.h"
#include "../TlsPolicy.h"
#include "../UrlBuilder.h"
#include "CommandText.h"
#include "../files/ListingParser.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <netdb.h>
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
// libcurl's delivery size for a binary body: fewer callbacks per buffer filled.
constexpr long kReceiveChunk = 128 * 1024;

// Whole seconds, rounded up, for the libcurl options that take no milliseconds.
long ceilSeconds(std::chrono::milliseconds ms)
{
    return static_cast<long>((ms.count() + 999) / 1000);
}

// A listing longer than this is refused rather than held in memory.
constexpr std::size_t kMaxListingLength = 64u << 20;
// Every entry takes about 100 bytes however short its line: a listing of more lines than this
// is refused too, so that short lines cannot multiply the memory the length bound allows. A
// million lines is about what that length holds of ordinary lines.
constexpr std::size_t kMaxListingLines = 1'000'000;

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
    : m_timeouts(timeouts), m_cancel(std::move(cancel))
{
}

FtpCommandSession::~FtpCommandSession()
{
    // Between exchanges the easy handle is outside the multi handle, whose connection cache
    // holds the control connection: its clean-up says QUIT to the server.
    if (m_easy)
        curl_easy_cleanup(m_easy);
    if (m_multi)
        curl_multi_cleanup(m_multi);
    curl_slist_free_all(m_quotes);
    curl_slist_free_all(m_preQuotes);
}

std::unique_ptr<FtpCommandSession> FtpCommandSession::open(const Scheme& scheme,
                                                           std::string_view server,
                                                           std::uint16_t port,
                                                           const char* userName,
                                                           const char* password, bool passive,
                                                           const TimeoutOptions& timeouts,
                                                           std::shared_ptr<CancelToken> cancel)
{
    ensureCurlInitialized();
    std::unique_ptr<FtpCommandSession> session(new FtpCommandSession(timeouts, std::move(cancel)));
    session->m_multi = curl_multi_init();
    session->m_easy = curl_easy_init();
    if (!session->m_multi || !session->m_easy) {
        fail(kInternalError);
        return nullptr;
    }
    CURL* easy = session->m_easy;
    // The session's one control connection is all its cache holds: a new one closes the old.
    curl_multi_setopt(session->m_multi, CURLMOPT_MAXCONNECTS, 1L);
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
        session->m_tlsSession = std::make_unique<ControlTlsSession>();
        session->m_tlsSession->install(easy);
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The control connection carries state (the current directory) that a proxy in between
    // could not keep: FTP connections are always made directly.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // The data connection goes to the control connection's peer, whatever a PASV reply says.
    curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPRT, 1L);
    // A new control connection is known by the opening of its socket.
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &FtpCommandSession::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, session.get());
    if (!passive) {
        // An accepted data connection is checked for its peer.
        curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &FtpCommandSession::onSocketOption);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, session.get());
    }
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // libcurl would not reuse a connection idle for two minutes and log in anew, in the
    // login directory; an idle connection is given up only when the server ends it.
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 365L * 24 * 3600);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &FtpCommandSession::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, session.get());

    // The log-in: an exchange without a body.
    std::vector<FtpReply> none;
    if (!session->commands({}, none))
        return nullptr;
    return session;
}

// --- exchanges ------------------------------------------------------------------------------

void FtpCommandSession::prepare(const std::string& url, const std::vector<std::string>& quotes)
{
    m_replies.clear();
    m_newControl = false;
    // A new control connection in place of one that is out of step (the cache holds one, so
    // the old one is closed once the new one is made).
    curl_easy_setopt(m_easy, CURLOPT_FRESH_CONNECT, m_dropControl ? 1L : 0L);
    curl_slist_free_all(m_quotes);
    m_quotes = nullptr;
    if (m_wayBack)
        m_quotes = curl_slist_append(m_quotes, ("CWD " + m_directory).c_str());
    for (const auto& line : quotes)
        m_quotes = curl_slist_append(m_quotes, ("*" + line).c_str());
    curl_easy_setopt(m_easy, CURLOPT_QUOTE, m_quotes);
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

std::unique_ptr<TransferEngine> FtpCommandSession::startExchange(Exchange exchange, bool ascii)
{
    return TransferEngine::beginExchange(
        m_multi, m_easy, exchange, ascii, kReceiveChunk,
        TransferEngine::Limits{m_timeouts.connectTimeout(), m_timeouts.sendTimeout(),
                               m_timeouts.receiveTimeout()},
        m_cancel.get(), m_active);
}

std::unique_ptr<TransferEngine> FtpCommandSession::exchangeWithoutBody(
    const std::string& url, const std::vector<std::string>& lines)
{
    for (;;) {
        prepare(url, lines);
        auto exchange = startExchange(Exchange::Commands, false);
        exchange->runToEnd();
        exchange->finish();
        m_active = nullptr;
        if (m_newControl && !m_wayBack) {
            m_wayBack = true; // nothing went out: go back first, then send the lines
            continue;
        }
        m_wayBack = false;
        if (exchange->error()) {
            failTransfer(*exchange);
            return nullptr;
        }
        return exchange;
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

bool FtpCommandSession::commands(const std::vector<std::string>& lines,
                                 std::vector<FtpReply>& replies)
{
    replies.clear();
    if (!exchangeWithoutBody(m_baseUrl, lines))
        return false;
    const auto& all = m_replies.replies();
    if (all.size() < lines.size())
        return fail(kInvalidServerResponse);
    replies.assign(all.end() - static_cast<long>(lines.size()), all.end());
    return true;
}

bool FtpCommandSession::command(const std::string& line, unsigned success)
{
    std::vector<FtpReply> replies;
    if (!commands({line}, replies))
        return false;
    const auto& reply = replies.front();
    if (reply.code / 100 != success)
        return failWithReply(reply.code, reply.text);
    return true;
}

std::unique_ptr<TransferEngine> FtpCommandSession::beginTransfer(std::string_view path,
                                                                 Exchange exchange, bool ascii,
                                                                 const char* listCommand,
                                                                 std::uint64_t offset, From from)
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
            auto transfer = startExchange(exchange, ascii);
            if (!m_newControl || m_wayBack) {
                m_wayBack = false;
                return transfer;
            }
            transfer->finish();
            m_wayBack = true; // nothing went out: go back first, then begin the transfer
        }
    };
    // REST goes right before RETR only when libcurl asks for no size in between.
    auto transfer = begin(exchange != Exchange::Download || from != From::Restart, from);
    // libcurl asks for a binary download's size first, to find a short transfer, and takes a
    // refused SIZE for a missing file; several servers refuse SIZE for files they serve. The
    // RETR decides then, after REST for a download from an offset.
    if (exchange == Exchange::Download && !ascii && !listCommand && from != From::Restart &&
        transfer->done() && transfer->result() == CURLE_REMOTE_FILE_NOT_FOUND &&
        !transfer->stopped()) {
        transfer->finish();
        transfer.reset();
        transfer = begin(false, from == From::Resume ? From::Restart : from);
    }
    // A transfer that failed after its body began reports that at its reads and its end.
    if (transfer->done() && transfer->error() && !transfer->bodyStarted()) {
        closeFile(std::move(transfer));
        return nullptr;
    }
    return transfer;
}

bool FtpCommandSession::closeFile(std::unique_ptr<TransferEngine> transfer)
{
    transfer->finish();
    m_active = nullptr;
    if (transfer->done() && transfer->error())
        return failTransfer(*transfer);
    // libcurl can end an exchange without an error before the server's final reply came:
    // with a data connection that the server opened (active mode) whose TLS handshake was
    // still under way, it reads no data at all. The reply the server sends yet would answer
    // the next command on this control connection, and the data may be short: the exchange
    // failed, and the next one begins on a new control connection.
    if (transfer->done() && m_replies.last().code / 100 == 1) {
        m_dropControl = true;
        return fail(kConnectionAborted);
    }
    return true;
}

bool FtpCommandSession::failTransfer(const TransferEngine& transfer)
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
    // A server that refuses AUTH TLS is no channel to log in over, whatever its reply says.
    if (result == CURLE_USE_SSL_FAILED) {
        setLastResponse(reply.code, reply.text);
        return fail(kSecurityChannelError);
    }
    if (result == CURLE_LOGIN_DENIED) {
        setLastResponse(reply.code, reply.text);
        return fail(kLoginFailure);
    }
    if (reply.code >= 400)
        return failWithReply(reply.code, reply.text);
    return fail(transfer.error());
}

// --- operations -----------------------------------------------------------------------------

bool FtpCommandSession::currentDirectory(std::string& directory)
{
    std::vector<FtpReply> replies;
    if (!commands({"PWD"}, replies))
        return false;
    const auto& reply = replies.front();
    if (reply.code != 257)
        return failWithReply(reply.code, reply.text);
    auto parsed = quotedDirectory(reply.text);
    if (!parsed)
        return fail(kInvalidServerResponse);
    directory = std::move(*parsed);
    return true;
}

bool FtpCommandSession::changeDirectory(const std::string& directory)
{
    if (!command("CWD " + directory, 2))
        return false;
    // Where the change led, for a control connection that has to be made again later: the
    // path as written, from the directory before (at first the login directory, which
    // libcurl asked with PWD), which the server resolves the same way again. Asking PWD would
    // cost a round trip for an answer that is known.
    if (directory.starts_with('/')) {
        m_directory = directory;
        return true;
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
        return true;
    }
    m_directory = base + (base.ends_with('/') ? "" : "/") + directory;
    return true;
}

bool FtpCommandSession::createDirectory(const std::string& directory)
{
    return command("MKD " + directory, 2);
}

bool FtpCommandSession::deleteFile(const std::string& name)
{
    return command("DELE " + name, 2);
}

bool FtpCommandSession::renameFile(const std::string& existing, const std::string& newName)
{
    // RNTO only follows an RNFR that the server accepted.
    return command("RNFR " + existing, 3) && command("RNTO " + newName, 2);
}

bool FtpCommandSession::readFeatures()
{
    if (m_mlsd >= 0)
        return true;
    std::vector<FtpReply> replies;
    if (!commands({"FEAT"}, replies))
        return false;
    // RFC 3659: a server that offers MLST offers MLSD too.
    const auto& text = replies.front().text;
    const bool listed = replies.front().code == 211;
    m_mlsd = listed && (text.find("\r\n MLST") != std::string::npos ||
                        text.find("\r\n MLSD") != std::string::npos);
    m_mdtm = listed && text.find("\r\n MDTM") != std::string::npos;
    return true;
}

bool FtpCommandSession::offersMlsd(bool& ok)
{
    const bool asked = m_mlsd >= 0;
    ok = readFeatures();
    if (!ok)
        return false;
    if (!asked && m_mlsd) {
        // Ask for the facts the listing uses; a server that knows fewer keeps to those.
        std::vector<FtpReply> ignored;
        commands({"OPTS MLST type;size;sizd;modify;create;perm;unix.mode;"}, ignored);
    }
    return m_mlsd == 1;
}

bool FtpCommandSession::list(ListedEntries& entries)
{
    // A listing that libcurl ended before the server's final reply is asked once more, on a
    // new control connection: it changes nothing on the server.
    for (int attempt = 0;; ++attempt) {
        const bool listed = listOnce(entries);
        if (listed || attempt == 1 || GetLastError() != kConnectionAborted || !m_dropControl)
            return listed;
    }
}

bool FtpCommandSession::listOnce(ListedEntries& entries)
{
    bool ok = false;
    const bool mlsd = offersMlsd(ok);
    if (!ok)
        return false;
    auto transfer =
        beginTransfer({}, Exchange::Download, false, mlsd ? "MLSD" : "LIST", 0, From::Start);
    if (!transfer)
        return false;
    std::string text;
    std::size_t lines = 0;
    char chunk[16 * 1024];
    while (const auto n = transfer->read(chunk, sizeof chunk)) {
        lines += static_cast<std::size_t>(std::count(chunk, chunk + n, '\n'));
        if (text.size() + n > kMaxListingLength || lines > kMaxListingLines) {
            closeFile(std::move(transfer));
            return fail(kInvalidServerResponse);
        }
        text.append(chunk, n);
    }
    if (!closeFile(std::move(transfer)))
        return false;
    // Lines of which none is an entry are a listing in a form the parser does not know, not
    // an empty directory.
    std::size_t skipped = 0;
    entries = ListingParser(std::time(nullptr)).parseListed(text, mlsd, &skipped);
    return !entries.empty() || skipped == 0 || fail(kInvalidServerResponse);
}

std::unique_ptr<TransferEngine> FtpCommandSession::probeFile(std::string_view name)
{
    // Without a body libcurl asks for the size of a file it names (TYPE I, SIZE) and whether
    // the server takes REST (REST 0), the last command.
    auto probed = exchangeWithoutBody(fileUrl(name), {});
    if (!probed)
        return nullptr;
    // libcurl reads "213 -40000" as 40000: a size in any other form than digits is no size,
    // and nothing is sent from it.
    for (const auto& reply : m_replies.replies()) {
        if (reply.code == 213 && !plainDecimal(afterCode(reply.text))) {
            fail(kInvalidServerResponse);
            return nullptr;
        }
    }
    if (m_replies.last().code >= 400)
        m_restRefused = m_replies.last();
    return probed;
}

bool FtpCommandSession::fileTime(const std::string& name, std::string& time)
{
    time.clear();
    if (!readFeatures())
        return false;
    if (!m_mdtm)
        return true;
    std::vector<FtpReply> replies;
    if (!commands({"MDTM " + name}, replies))
        return false;
    // A refusal (no such file) leaves it to the transfer to say so.
    const auto& reply = replies.front();
    const std::string_view value = trimmedEnd(afterCode(reply.text));
    if (reply.code != 213)
        return true;
    if (value.size() < 14 || value.size() > 32 ||
        value.find_first_not_of("0123456789.") != std::string_view::npos)
        return fail(kInvalidServerResponse);
    time = value;
    return true;
}

bool FtpCommandSession::fileSize(const std::string& name, std::uint64_t& size)
{
    if (!probeFile(name))
        return false;
    if (const auto length = reportedSize(); length >= 0) {
        size = static_cast<std::uint64_t>(length);
        return true;
    }
    const auto reply = m_replies.last();
    return reply.code >= 400 ? failWithReply(reply.code, reply.text)
                             : fail(kInvalidServerResponse);
}

std::unique_ptr<TransferEngine> FtpCommandSession::resumeDownload(const std::string& name,
                                                                  bool ascii,
                                                                  std::uint64_t offset)
{
    // A text's length here is not its size on the server, which counts its line ends in the
    // server's way: REST alone.
    if (ascii)
        return beginTransfer(name, Exchange::Download, true, nullptr, offset, From::Restart);
    // The size decides first, on the control connection alone: a data connection opened and
    // then left unused would use up an FTPS server's TLS session, which the next data
    // connection must resume.
    auto sized = probeFile(name);
    if (!sized && GetLastError() != kExtendedError)
        return nullptr;
    const curl_off_t size = sized ? reportedSize() : -1;
    // A file already whole: the ended exchange stands for a transfer with an empty body. What
    // libcurl passed on as if it were one (its "Accept-ranges" line) is dropped.
    if (size >= 0 && offset == static_cast<std::uint64_t>(size)) {
        char ignored[256];
        while (sized->read(ignored, sizeof ignored) > 0) {
        }
        return sized;
    }
    // Only one exchange lives at a time on the easy handle: the next one installs its own
    // callbacks, which this one's end would take away.
    sized.reset();
    if (size >= 0 && offset > static_cast<std::uint64_t>(size)) {
        fail(kOffsetPastEnd);
        return nullptr;
    }
    // Without REST there is no going on, and no data connection is opened to find that out.
    if (m_restRefused) {
        failWithReply(m_restRefused->code, m_restRefused->text);
        return nullptr;
    }
    // A server that will not size the file may still serve it: RETR decides, after REST.
    return beginTransfer(name, Exchange::Download, false, nullptr, offset,
                         size < 0 ? From::Restart : From::Resume);
}

std::unique_ptr<TransferEngine> FtpCommandSession::openFile(const std::string& name, Body body,
                                                            bool ascii, std::uint64_t offset)
{
    if (body == Body::Download && offset > 0)
        return resumeDownload(name, ascii, offset);
    if (body == Body::Download)
        return beginTransfer(name, Exchange::Download, ascii, nullptr, 0, From::Start);
    if (offset == 0)
        return beginTransfer(name, Exchange::Upload, ascii, nullptr, 0, From::Start);
    // An upload that goes on: REST and STOR, or APPE where the server refuses REST (known
    // from the sizing, or from the REST itself, which ends that exchange before STOR so that
    // nothing of the server's copy is lost).
    if (m_restRefused)
        return beginTransfer(name, Exchange::Upload, ascii, nullptr, offset, From::Append);
    auto transfer = beginTransfer(name, Exchange::Upload, ascii, nullptr, offset, From::Restart);
    const auto& replies = m_replies.replies();
    const bool restTaken = std::any_of(replies.begin(), replies.end(),
                                       [](const FtpReply& reply) { return reply.code == 350; });
    if (transfer || restTaken || GetLastError() != kExtendedError)
        return transfer;
    return beginTransfer(name, Exchange::Upload, ascii, nullptr, offset, From::Append);
}

// --- libcurl's callbacks ----------------------------------------------------------------------

std::size_t FtpCommandSession::onHeader(char* data, std::size_t size, std::size_t count,
                                        void* self)
{
    auto& session = *static_cast<FtpCommandSession*>(self);
    const auto n = size * count;
    if (session.m_active)
        session.m_active->noteActivity(n);
    // Returning less than n makes libcurl end the exchange with an error.
    return session.m_replies.addLine(std::string_view(data, n)) ? n : 0;
}

curl_socket_t FtpCommandSession::onOpenSocket(void* self, curlsocktype, curl_sockaddr* address)
{
    auto& session = *static_cast<FtpCommandSession*>(self);
    // A socket to the server's control port is a new control connection, in the login
    // directory: when the client had gone elsewhere, the exchange must begin with the way
    // back, and is made again with it before anything of it is sent.
    std::uint16_t port = 0;
    if (address->addr.sa_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in&>(address->addr).sin_port);
    else if (address->addr.sa_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6&>(address->addr).sin6_port);
    if (port == session.m_port && !session.m_directory.empty() && !session.m_wayBack) {
        session.m_newControl = true;
        return CURL_SOCKET_BAD;
    }
    if (port == session.m_port) {
        session.m_dropControl = false; // the new control connection is being made
        if (session.m_tlsSession)
            session.m_tlsSession->controlConnecting();
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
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

bool FtpCommandSession::fromServer(curl_socket_t socket) const
{
    const char* server = nullptr;
    if (curl_easy_getinfo(m_easy, CURLINFO_PRIMARY_IP, &server) != CURLE_OK || !server || !*server)
        return false;
    const auto peer = peerAddress(socket);
    return !peer.empty() && peer == server;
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
