#include "QueueJob.h"

#include "../CancelToken.h"
#include "../Driver.h"
#include "../ErrorCodes.h"
#include "../Schemes.h"
#include "../SystemErrors.h"
#include "../TlsPolicy.h"
#include "../body/FileSink.h"
#include "../body/FileSource.h"
#include "../ftp/DataPeer.h"
#include "../ftp/FtpsSessionTable.h"
#include "../sftp/SshHostKeyOffer.h"
#include "../sftp/SshKnownHosts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Skiffline::inet {

namespace {

constexpr std::uint32_t kFileExists = 80;
constexpr long kMaxRedirects = 10;
// FTP's reply and HTTP's status that a server gives when it cannot serve now: worth a try later.
constexpr long kServiceNotAvailable = 421;
constexpr long kUnauthorized = 401;
constexpr long kProxyAuthenticationRequired = 407;
// How often one job asks for credentials before the refusal stands.
constexpr int kCredentialAsks = 3;

// The realm of a challenge ('Basic realm="files"'), or empty.
std::string realmOf(std::string_view challenge)
{
    const auto at = challenge.find("realm=\"");
    if (at == std::string_view::npos)
        return {};
    const auto begin = at + 7;
    const auto end = challenge.find('"', begin);
    return std::string(challenge.substr(begin, end == std::string_view::npos ? end : end - begin));
}

bool readable(const std::string& path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// Whether libcurl's message of an SFTP exchange names a status of the server's refusal.
bool sftpRefusal(std::string_view message)
{
    constexpr std::string_view kRefusals[] = {
        "No such file",         "Permission denied", "File already exists",
        "write protected",      "Disk full",         "quota",
        "Directory not empty",  "Not a directory",   "Invalid filename",
        "Link points to itself", "Operation not supported"};
    for (const auto text : kRefusals)
        if (message.find(text) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

// What one try holds; released when it ends.
struct QueueJob::Try {
    CURL* easy = nullptr;
    int fd = -1;
    std::uint64_t startOffset = 0; // where this try's bytes began
    std::uint64_t size = 0;        // an upload's local size
    std::unique_ptr<FileSink> sink;
    std::unique_ptr<FileSource> source;
    std::unique_ptr<ssh::HostKeyOffer> offer;
    std::string knownHosts;
    std::string userName;
    curl_slist* headers = nullptr;
    std::unique_ptr<Transfer> transfer;
    char errorText[CURL_ERROR_SIZE] = {};
    // HTTP: the status of the response now arriving; FTP: the last reply line.
    long status = 0;
    std::string statusLine;
    std::string lastReply;
    std::int64_t length = -1; // HTTP: the final answer's Content-Length
    std::int64_t wholeSize = -1; // HTTP: a 416's Content-Range "bytes */size"; FTP: SIZE's
    std::string hostKeyRefusal;
    std::string realm; // HTTP: a 401's or 407's challenge's
    std::optional<ssh::HostKey> unknownKey;

    ~Try()
    {
        transfer.reset();
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        if (fd >= 0)
            ::close(fd);
    }
};

QueueJob::QueueJob(std::uint64_t id, JobSpec spec)
    : m_id(id), m_spec(std::move(spec))
{
}

QueueJob::~QueueJob() = default;

Status QueueJob::check()
{
    m_known = std::make_unique<Known>();
    CURLU* url = curl_url();
    if (!url)
        return Status::error(kNotEnoughMemory);
    const auto fail = [&](std::uint32_t code) {
        curl_url_cleanup(url);
        return Status::error(code);
    };
    if (curl_url_set(url, CURLUPART_URL, m_spec.url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return fail(kInvalidUrl);
    char* schemeText = nullptr;
    char* hostText = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &schemeText, 0) != CURLUE_OK)
        return fail(kInvalidUrl);
    const std::string schemeName = lowered(schemeText);
    curl_free(schemeText);
    const Scheme* scheme = findScheme(schemeName);
    if (!scheme || scheme->session == SessionKind::None)
        return fail(kUnrecognizedScheme);
    if (curl_url_get(url, CURLUPART_HOST, &hostText, 0) != CURLUE_OK)
        return fail(kInvalidUrl);
    m_known->host = hostText;
    curl_free(hostText);
    if (m_known->host.size() > 2 && m_known->host.front() == '[')
        m_known->host = m_known->host.substr(1, m_known->host.size() - 2);
    char* portText = nullptr;
    m_known->port = scheme->defaultPort;
    if (curl_url_get(url, CURLUPART_PORT, &portText, 0) == CURLUE_OK) {
        m_known->port = static_cast<std::uint16_t>(std::atoi(portText));
        curl_free(portText);
    }
    switch (scheme->session) {
    case SessionKind::Http:
        m_kind = Kind::Http;
        break;
    case SessionKind::FtpCommands:
        m_kind = Kind::Ftp;
        break;
    default:
        m_kind = Kind::Sftp;
        break;
    }
    m_tls = scheme->transport == Transport::ExplicitTls ||
            scheme->transport == Transport::ImplicitTls;
    m_implicitTls = scheme->transport == Transport::ImplicitTls;
    // libcurl's ftps:// is TLS from the first byte; explicit TLS is its ftp:// with TLS asked.
    if (scheme->transport == Transport::ExplicitTls)
        curl_url_set(url, CURLUPART_SCHEME, "ftp", 0);
    // The log-in is the options', never the URL's.
    curl_url_set(url, CURLUPART_USER, nullptr, 0);
    curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0);
    char* whole = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &whole, 0) != CURLUE_OK)
        return fail(kInvalidUrl);
    m_known->curlUrl = whole;
    curl_free(whole);
    curl_url_cleanup(url);
    if (m_known->curlUrl.find_first_of("\r\n") != std::string::npos)
        return Status::error(kInvalidUrl);
    m_known->server = schemeName + "://" + m_known->host + ":" + std::to_string(m_known->port);
    return {};
}

Transfer& QueueJob::transfer() noexcept
{
    return *m_try->transfer;
}

void QueueJob::cancel() noexcept
{
    if (m_known)
        m_known->token.cancel();
}

Status QueueJob::openLocal(std::uint64_t& offset, std::uint64_t& size)
{
    Try& t = *m_try;
    const char* path = m_spec.localFile.c_str();
    struct stat info {};
    if (m_spec.upload) {
        t.fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (t.fd < 0)
            return Status::error(static_cast<std::uint32_t>(systemErrorFromErrno(errno)));
        if (::fstat(t.fd, &info) != 0)
            return Status::error(static_cast<std::uint32_t>(systemErrorFromErrno(errno)));
        size = static_cast<std::uint64_t>(info.st_size);
        offset = 0;
        return {};
    }
    // The first try of a new download starts the file; a resumed one, and every later try,
    // goes on after what it holds.
    const bool goOn = m_spec.resume || m_tries > 1;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    if (!goOn) {
        flags |= m_spec.overwrite ? O_TRUNC : O_EXCL;
    }
    t.fd = ::open(path, flags, 0644);
    if (t.fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            return Status::error(kFileExists);
        return Status::error(static_cast<std::uint32_t>(systemErrorFromErrno(error, true)));
    }
    if (::fstat(t.fd, &info) != 0)
        return Status::error(static_cast<std::uint32_t>(systemErrorFromErrno(errno)));
    offset = goOn ? static_cast<std::uint64_t>(info.st_size) : 0;
    size = 0;
    return {};
}

Status QueueJob::begin(Driver& driver, FtpsSessionTable& tls, Transfer::Limits limits)
{
    ++m_tries;
    m_known->question.reset();
    m_known->token.reset();
    m_try = std::make_unique<Try>();
    Try& t = *m_try;
    std::uint64_t offset = 0;
    if (auto status = openLocal(offset, t.size); !status) {
        m_try.reset();
        return status;
    }
    t.startOffset = offset;
    t.easy = curl_easy_init();
    if (!t.easy) {
        m_try.reset();
        return Status::error(kInternalError);
    }
    CURL* easy = t.easy;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, m_known->curlUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &QueueJob::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    // libcurl gives up on an idle connection after two minutes; the server decides here.
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 365L * 24 * 3600);
    switch (m_kind) {
    case Kind::Http:
        setUpHttp(t, offset);
        break;
    case Kind::Ftp:
        setUpFtp(t, offset, tls);
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         static_cast<long>((limits.receive.count() + 999) / 1000));
        curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(limits.receive.count()));
        break;
    case Kind::Sftp:
        setUpSftp(t, offset);
        break;
    }
    t.transfer = std::make_unique<Transfer>(driver, easy, limits, &m_known->token);
    if (m_spec.upload) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        t.source = std::make_unique<FileSource>(t.fd, 0, t.size);
        t.transfer->sendFrom(*t.source, t.size);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t.size));
        m_total = static_cast<std::int64_t>(t.size);
    } else {
        t.sink = std::make_unique<FileSink>(t.fd, offset);
        t.transfer->receiveInto(*t.sink);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(Transfer::kBufferLimit));
    }
    m_bytesDone = offset;
    if (!t.transfer->start()) {
        m_try.reset();
        return Status::error(kInternalError);
    }
    return {};
}

void QueueJob::setUpHttp(Try& t, std::uint64_t offset)
{
    CURL* easy = t.easy;
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // A redirect may go from HTTP to HTTPS, never from HTTPS back to the clear.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, m_tls ? "https" : "http,https");
    // An answer of 400 or more ends the exchange before its body reaches the file.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    applyTlsPolicy(easy);
    if (!m_spec.userName.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, m_spec.userName.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_spec.password.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    if (!m_known->proxyUserName.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, m_known->proxyUserName.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, m_known->proxyPassword.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    if (!m_spec.upload && offset > 0) {
        // A range, checked against the first answer: a changed resource comes whole (200),
        // and the file starts again.
        curl_easy_setopt(easy, CURLOPT_RANGE, (std::to_string(offset) + "-").c_str());
        if (!m_known->validator.empty())
            t.headers = curl_slist_append(t.headers, ("If-Range: " + m_known->validator).c_str());
    }
    if (m_spec.upload)
        t.headers = curl_slist_append(t.headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
}

void QueueJob::setUpFtp(Try& t, std::uint64_t offset, FtpsSessionTable& tls)
{
    CURL* easy = t.easy;
    const bool anonymous = m_spec.userName.empty();
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, m_implicitTls ? "ftps" : "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, anonymous ? "anonymous" : m_spec.userName.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, anonymous ? "anonymous@" : m_spec.password.c_str());
    if (m_tls) {
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        applyTlsPolicy(easy);
        // Each data connection resumes the TLS session of its own control connection, also
        // of one that an earlier transfer logged in.
        tls.install(easy);
    }
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // The data connection goes to the control connection's peer, whatever a PASV reply says.
    curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPRT, 1L);
    if (!m_spec.passive) {
        curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        // An accepted data connection from another host than the server's is refused.
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &QueueJob::onSocketOption);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, easy);
    }
    if (m_spec.upload) {
        // Going on: libcurl asks the server's size (SIZE) and appends after it (APPE).
        if (m_spec.resume || m_tries > 1)
            curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(-1));
    } else if (offset > 0) {
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
    }
}

int QueueJob::onSocketOption(void* easy, curl_socket_t socket, curlsocktype purpose)
{
    if (purpose != CURLSOCKTYPE_ACCEPT || dataPeerIsServer(static_cast<CURL*>(easy), socket))
        return CURL_SOCKOPT_OK;
    return CURL_SOCKOPT_ERROR;
}

void QueueJob::setUpSftp(Try& t, std::uint64_t offset)
{
    CURL* easy = t.easy;
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "sftp");
    t.userName = m_spec.userName.empty() ? ssh::localUserName() : m_spec.userName;
    curl_easy_setopt(easy, CURLOPT_USERNAME, t.userName.c_str());
    if (!m_spec.password.empty()) {
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_spec.password.c_str());
        curl_easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES,
                         static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    } else {
        long methods = CURLSSH_AUTH_PUBLICKEY;
        if (const char* agent = std::getenv("SSH_AUTH_SOCK"); agent && *agent)
            methods |= CURLSSH_AUTH_AGENT;
        curl_easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES, methods);
        for (const char* name : {"id_ed25519", "id_rsa"}) {
            const std::string key = ssh::userSshFolder() + "/" + name;
            if (readable(key)) {
                curl_easy_setopt(easy, CURLOPT_SSH_PRIVATE_KEYFILE, key.c_str());
                if (readable(key + ".pub"))
                    curl_easy_setopt(easy, CURLOPT_SSH_PUBLIC_KEYFILE, (key + ".pub").c_str());
                break;
            }
        }
    }
    // The key is decided here (checkHostKey) against the user's known_hosts; libcurl is
    // handed the offer's file only for the key type to ask for.
    t.knownHosts = ssh::knownHostsFile();
    t.offer = std::make_unique<ssh::HostKeyOffer>(ssh::knownKeys(t.knownHosts, m_known->host, m_known->port),
                                                  m_known->host, m_known->port);
    const std::string& offerFile = t.offer->path();
    curl_easy_setopt(easy, CURLOPT_SSH_KNOWNHOSTS,
                     (offerFile.empty() ? t.knownHosts : offerFile).c_str());
    curl_easy_setopt(easy, CURLOPT_SSH_KEYFUNCTION, &QueueJob::onHostKey);
    curl_easy_setopt(easy, CURLOPT_SSH_KEYDATA, this);
    if (m_spec.upload) {
        // Going on: libcurl reads the remote size and writes after it.
        if (m_spec.resume || m_tries > 1)
            curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(-1));
    } else if (offset > 0) {
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
    }
}

// --- libcurl's callbacks ----------------------------------------------------------------------

std::size_t QueueJob::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& job = *static_cast<QueueJob*>(self);
    const std::size_t n = size * count;
    if (job.m_try)
        job.headerLine(std::string_view(data, n));
    return n;
}

void QueueJob::headerLine(std::string_view line)
{
    Try& t = *m_try;
    if (m_kind != Kind::Http) {
        const auto text = trimmed(line);
        if (!text.empty())
            t.lastReply = std::string(text.substr(0, 1024));
        // The answer to SIZE, which libcurl asks before it resumes.
        if (m_kind == Kind::Ftp && text.starts_with("213 "))
            t.wholeSize = std::atoll(std::string(text.substr(4)).c_str());
        return;
    }
    const std::string_view text = trimmed(line);
    if (text.starts_with("HTTP/")) {
        const auto space = text.find(' ');
        t.status = space == std::string_view::npos ? 0 : std::atol(std::string(text.substr(space + 1, 3)).c_str());
        t.statusLine = std::string(space == std::string_view::npos ? text : text.substr(space + 1));
        t.length = -1;
        return;
    }
    if (text.empty()) {
        // The end of an answer's head: only a final answer's decides anything.
        if (t.status == 200 && t.sink && t.sink->offset() > 0) {
            // The whole resource instead of the range asked for: the file starts again.
            if (!t.sink->restart())
                t.transfer->stopWith(t.sink->error());
            t.startOffset = 0;
        }
        if ((t.status == 200 || t.status == 206) && t.length >= 0 && !m_spec.upload)
            m_total = static_cast<std::int64_t>(t.startOffset) + t.length;
        return;
    }
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string name = lowered(text.substr(0, colon));
    const std::string value(trimmed(text.substr(colon + 1)));
    if (name == "content-length")
        t.length = std::atoll(value.c_str());
    else if ((name == "www-authenticate" && t.status == kUnauthorized) ||
             (name == "proxy-authenticate" && t.status == kProxyAuthenticationRequired))
        t.realm = realmOf(value);
    else if (name == "content-range" && t.status == 416 && value.starts_with("bytes */"))
        t.wholeSize = std::atoll(value.c_str() + 8);
    else if (t.status == 200 || t.status == 206) {
        // The validator of the first answer that brought the body; a strong ETag before a date.
        if (name == "etag" && !value.starts_with("W/") && (m_known->validator.empty() || t.status == 200))
            m_known->validator = value;
        else if (name == "last-modified" && m_known->validator.empty())
            m_known->validator = value;
    }
}

int QueueJob::onHostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch,
                        void* self)
{
    return static_cast<QueueJob*>(self)->checkHostKey(found);
}

int QueueJob::checkHostKey(const curl_khkey* found)
{
    Try& t = *m_try;
    const std::string server = ssh::knownHostsName(m_known->host, m_known->port);
    const auto key = found && found->key && found->len > 0
                         ? ssh::hostKeyFromBlob(std::string_view(found->key, found->len))
                         : std::nullopt;
    if (!key) {
        t.hostKeyRefusal =
            "The host key of " + server + " cannot be read: the connection was refused.";
        return CURLKHSTAT_REJECT;
    }
    const std::string shown = key->type + " " + ssh::fingerprint(*key);
    const auto status = ssh::checkHostKey(t.knownHosts, m_known->host, m_known->port, *key);
    switch (status) {
    case ssh::HostKeyStatus::Known:
        return CURLKHSTAT_FINE;
    case ssh::HostKeyStatus::Revoked:
    case ssh::HostKeyStatus::Changed:
        t.hostKeyRefusal = ssh::hostKeyRefusal(status, server, shown, t.knownHosts);
        return CURLKHSTAT_REJECT;
    case ssh::HostKeyStatus::Unknown:
        break;
    }
    if (!m_known->trustedKey.empty() && m_known->trustedKey == key->blob)
        return CURLKHSTAT_FINE;
    // Asked on the owner's thread; this try ends before anything is sent.
    t.unknownKey = *key;
    t.hostKeyRefusal = "The host key of " + server + " (" + shown +
                       ") is not known and was not trusted: the connection was refused. Known "
                       "keys are in " + t.knownHosts + ".";
    return CURLKHSTAT_REJECT;
}

void QueueJob::answered(const Answer& answer)
{
    if (!m_known || !m_known->question)
        return;
    const Question& question = *m_known->question;
    if (question.kind == Question::Kind::HostKey) {
        // Kept for this job also when the file cannot take it.
        m_known->trustedKey = question.blob;
        ssh::HostKey key{question.keyType, question.blob};
        ssh::addHostKey(ssh::knownHostsFile(), m_known->host, m_known->port, key);
    } else if (question.proxy) {
        m_known->proxyUserName = answer.userName;
        m_known->proxyPassword = answer.password;
    } else {
        m_spec.userName = answer.userName;
        m_spec.password = answer.password;
    }
    m_known->question.reset();
    --m_tries;
}

// --- the end ------------------------------------------------------------------------------------

std::uint64_t QueueJob::bytesDone() const noexcept
{
    if (!m_try)
        return m_bytesDone;
    if (m_try->sink)
        return m_try->sink->offset();
    if (m_try->source)
        return m_try->source->offset();
    return m_bytesDone;
}

std::int64_t QueueJob::total() const noexcept
{
    if (m_total < 0 && m_try && m_try->sink && m_kind == Kind::Ftp && m_try->wholeSize >= 0)
        return m_try->wholeSize;
    if (m_total < 0 && m_try && m_try->sink && m_kind != Kind::Http) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(m_try->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                CURLE_OK &&
            length >= 0)
            return static_cast<std::int64_t>(m_try->startOffset) + length;
    }
    return m_total;
}

bool QueueJob::shortBody(Try& t) const
{
    if (m_spec.upload)
        return t.source->offset() < t.size;
    // The remote file's size, when the server said it, is what the local file must hold.
    if (m_kind == Kind::Ftp && t.wholeSize >= 0)
        return t.sink->offset() < static_cast<std::uint64_t>(t.wholeSize);
    curl_off_t length = -1;
    if (m_kind == Kind::Http)
        length = t.length;
    else if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        length = -1;
    if (length < 0)
        return false;
    return t.sink->offset() - t.startOffset < static_cast<std::uint64_t>(length);
}

QueueJob::Outcome QueueJob::outcome(Try& t)
{
    Transfer& transfer = *t.transfer;
    Outcome out;
    if (transfer.stopped()) {
        const std::uint32_t reason = transfer.error();
        out.status = Status::error(reason);
        out.retry = reason == kTimeout;
        return out;
    }
    const CURLcode code = transfer.curlCode();
    long response = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &response);
    const std::string reply = m_kind == Kind::Http ? t.statusLine : t.lastReply;
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        // A redirect from HTTPS to the clear, which REDIR_PROTOCOLS refused.
        if (m_kind == Kind::Http && m_tls) {
            out.status = Status::error(kHttpsToHttpOnRedirect);
            return out;
        }
        break;
    case CURLE_OK:
        if (shortBody(t)) {
            out.status = Status::error(kConnectionReset);
            out.retry = true;
        }
        return out;
    case CURLE_HTTP_RETURNED_ERROR:
        // A range from the end of a file that is whole already.
        if (response == 416 && t.sink && t.wholeSize >= 0 &&
            t.sink->offset() == static_cast<std::uint64_t>(t.wholeSize)) {
            m_total = t.wholeSize;
            return out;
        }
        out.status = Status::refused(static_cast<std::uint32_t>(response),
                                     "HTTP " + (reply.empty() ? std::to_string(response) : reply));
        out.retry = response == kServiceNotAvailable;
        if ((response == kUnauthorized || response == kProxyAuthenticationRequired) &&
            m_known->credentialsAsked < kCredentialAsks) {
            ++m_known->credentialsAsked;
            Question question;
            question.id = m_id;
            question.kind = Question::Kind::Credentials;
            question.host = m_known->host;
            question.port = m_known->port;
            question.realm = t.realm;
            question.proxy = response == kProxyAuthenticationRequired;
            m_known->question = std::move(question);
            out.ask = true;
        }
        return out;
    case CURLE_PEER_FAILED_VERIFICATION:
        if (m_kind == Kind::Sftp) {
            if (t.unknownKey) {
                Question question;
                question.id = m_id;
                question.host = m_known->host;
                question.port = m_known->port;
                question.keyType = t.unknownKey->type;
                question.fingerprint = ssh::fingerprint(*t.unknownKey);
                question.blob = t.unknownKey->blob;
                m_known->question = std::move(question);
                out.ask = true;
            }
            out.status = t.hostKeyRefusal.empty() ? Status::error(kSecurityChannelError)
                                                  : Status::refused(0, t.hostKeyRefusal);
            return out;
        }
        out.status = Status::error(certificateError(t.easy));
        return out;
    case CURLE_LOGIN_DENIED:
        out.status = Status::withReply(kLoginFailure, {static_cast<std::uint32_t>(response),
                                                       m_kind == Kind::Sftp ? t.errorText : reply});
        return out;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
        out.status = Status::refused(static_cast<std::uint32_t>(response),
                                     m_kind == Kind::Sftp ? std::string(t.errorText) : reply);
        out.retry = response == kServiceNotAvailable;
        return out;
    case CURLE_SSH:
        // A refusal of the SFTP server names its status; else SSH itself failed: the
        // connection was lost (also before the body: libssh2 reads ahead) or never made.
        if (sftpRefusal(t.errorText)) {
            out.status = Status::refused(0, t.errorText);
        } else {
            out.status = Status::error(kConnectionReset);
            out.retry = true;
        }
        return out;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_COULDNT_CONNECT:
        // A server that cannot serve now says so with 421 (too many users, going down).
        if (response == kServiceNotAvailable) {
            out.status = Status::refused(static_cast<std::uint32_t>(response), reply);
            out.retry = true;
            return out;
        }
        break;
    default:
        break;
    }
    out.status = transfer.result();
    const std::uint32_t mapped = out.status.code();
    out.retry = mapped == kConnectionReset || mapped == kTimeout;
    return out;
}

QueueJob::Outcome QueueJob::end()
{
    Outcome out = outcome(*m_try);
    // What arrived goes to the file, also of a try that failed: the next one goes on after it.
    if (m_try->sink && !m_try->sink->flush() && out.status) {
        out.status = Status::error(m_try->sink->error());
        out.retry = false;
    }
    m_bytesDone = bytesDone();
    m_total = total();
    if (out.status && !m_spec.upload && ::fdatasync(m_try->fd) != 0)
        out.status = Status::error(static_cast<std::uint32_t>(systemErrorFromErrno(errno)));
    m_try->transfer->finish();
    m_try.reset();
    return out;
}

void QueueJob::drop() noexcept
{
    if (!m_try)
        return;
    if (m_try->sink)
        (void)m_try->sink->flush(); // kept for a later resume, as far as the disk takes it
    m_bytesDone = bytesDone();
    m_total = total();
    m_try.reset();
}

} // namespace Skiffline::inet
