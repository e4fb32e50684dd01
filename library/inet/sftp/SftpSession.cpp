#include "SftpSession.h"

#include "../ErrorCodes.h"
#include "../Schemes.h"
#include "../UrlBuilder.h"
#include "SshHostKeyOffer.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace Skiffline::inet {

namespace {

// What libcurl reports of the quote commands of one exchange (a "pwd" line).
constexpr std::size_t kMaxHeaderText = 64 * 1024;

// How libcurl's message begins in a listing when the server refused to read an opened folder
// (it says "Could not open directory" when the folder could not be opened).
constexpr std::string_view kReadFolderFailed = "Could not open remote file for reading";

// SFTP's status codes of a refusal, with the texts libcurl reports them by in its message.
struct SftpStatus {
    unsigned code;
    std::string_view text;
};
constexpr SftpStatus kStatuses[] = {
    {2, "No such file or directory"},
    {3, "Permission denied"},
    {4, "Operation failed"},
    {5, "Bad message from SFTP server"},
    {8, "Operation not supported by SFTP server"},
    {11, "File already exists"},
    {12, "File is write protected"},
    {14, "Disk full"},
    {15, "User quota exceeded"},
    {18, "Directory not empty"},
    {19, "Not a directory"},
    {20, "Invalid filename"},
    {21, "Link points to itself"},
};

const SftpStatus* statusIn(std::string_view message)
{
    for (const auto& status : kStatuses)
        if (message.find(status.text) != std::string_view::npos)
            return &status;
    return nullptr;
}

// name joined to the absolute directory base (name itself when it is absolute), with empty
// and "." steps dropped and each ".." taking one step back (none above the root).
std::string joinedPath(std::string_view base, std::string_view name)
{
    std::vector<std::string_view> steps;
    const auto walk = [&](std::string_view path) {
        while (!path.empty()) {
            const auto slash = std::min(path.find('/'), path.size());
            const auto step = path.substr(0, slash);
            path.remove_prefix(std::min(slash + 1, path.size()));
            if (step.empty() || step == ".")
                continue;
            if (step == "..") {
                if (!steps.empty())
                    steps.pop_back();
                continue;
            }
            steps.push_back(step);
        }
    };
    if (name.empty() || name.front() != '/')
        walk(base);
    walk(name);
    std::string path;
    for (const auto step : steps) {
        path += '/';
        path += step;
    }
    return path.empty() ? "/" : path;
}

// A path as a quote command's argument: in double quotes, with "\" and '"' escaped.
std::string quoted(const std::string& path)
{
    std::string out = "\"";
    for (const char c : path) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

bool readable(const std::string& path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

} // namespace

SftpSession::SftpSession(const TimeoutOptions& timeouts, std::shared_ptr<CancelToken> cancel,
                         std::shared_ptr<UserPrompts> prompts)
    : CurlFileSession(timeouts, std::move(cancel)), m_prompts(std::move(prompts))
{
}

// The driver's clean-up closes the SSH connection that its cache holds.
SftpSession::~SftpSession() = default;

Status SftpSession::open(const Scheme& scheme, std::string_view server, std::uint16_t port,
                         const char* userName, const char* password,
                         const TimeoutOptions& timeouts, std::shared_ptr<CancelToken> cancel,
                         std::shared_ptr<UserPrompts> prompts,
                         std::unique_ptr<SftpSession>& opened)
{
    std::unique_ptr<SftpSession> session(
        new SftpSession(timeouts, std::move(cancel), std::move(prompts)));
    if (auto status = session->setUp(scheme, server, port, userName); !status)
        return status;
    const bool byPassword = password && *password;
    if (byPassword)
        session->m_password = password;
    const std::string account =
        session->m_userName + "@" + ssh::knownHostsName(session->m_host, session->m_port);
    const std::vector<LogIn> ways = waysToLogIn(byPassword);
    if (ways.empty()) {
        return Status::withReply(kLoginFailure,
                                 {0, "No password, SSH agent or key (~/.ssh/id_ed25519, "
                                     "~/.ssh/id_rsa) to log in as " + account + " with."});
    }
    std::string tried;
    for (const auto& way : ways) {
        tried += (tried.empty() ? "" : ", ") + way.name;
        auto status = session->logInWith(way);
        if (status) {
            opened = std::move(session);
            return status;
        }
        if (status.code() != kLoginFailure)
            return status;
    }
    return Status::withReply(
        kLoginFailure, {0, "The server refused the log-in as " + account + " (" + tried + ")."});
}

Status SftpSession::setUp(const Scheme& scheme, std::string_view server, std::uint16_t port,
                          const char* userName)
{
    if (auto status = makeHandles(); !status)
        return status;
    m_host = std::string(server);
    m_port = port ? port : scheme.defaultPort;
    m_baseUrl = url::compose(scheme.name, server, m_port, 0, "");
    m_userName = userName && *userName ? userName : ssh::localUserName();
    m_knownHosts = ssh::knownHostsFile();

    CURL* easy = m_easy;
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "sftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, m_userName.c_str());
    // The paths are made absolute and normalised here; libcurl keeps them as they are.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &SftpSession::onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &SftpSession::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // libcurl reads a known_hosts file too, only to ask for the key type its first line for the
    // server holds: it is given the offer's, one type at a time. The decision on the key is
    // this session's (onHostKey), against the user's file, where it records keys itself.
    m_hostKeyOffer = std::make_unique<ssh::HostKeyOffer>(
        ssh::knownKeys(m_knownHosts, m_host, m_port), m_host, m_port);
    const std::string& offerFile = m_hostKeyOffer->path();
    curl_easy_setopt(easy, CURLOPT_SSH_KNOWNHOSTS,
                     (offerFile.empty() ? m_knownHosts : offerFile).c_str());
    curl_easy_setopt(easy, CURLOPT_SSH_KEYFUNCTION, &SftpSession::onHostKey);
    curl_easy_setopt(easy, CURLOPT_SSH_KEYDATA, this);
    return {};
}

std::vector<SftpSession::LogIn> SftpSession::waysToLogIn(bool byPassword)
{
    std::vector<LogIn> ways;
    if (byPassword) {
        ways.push_back({CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD, {}, {}, "password"});
        return ways;
    }
    if (const char* agent = std::getenv("SSH_AUTH_SOCK"); agent && *agent)
        ways.push_back({CURLSSH_AUTH_AGENT, {}, {}, "SSH agent"});
    const std::string sshFolder = ssh::userSshFolder();
    for (const char* name : {"id_ed25519", "id_rsa"}) {
        const std::string key = sshFolder + "/" + name;
        if (readable(key))
            ways.push_back({CURLSSH_AUTH_PUBLICKEY, key,
                            readable(key + ".pub") ? key + ".pub" : std::string(),
                            "~/.ssh/" + std::string(name)});
    }
    return ways;
}

Status SftpSession::logInWith(const LogIn& way)
{
    useLogIn(way);
    // An unknown host key ends the first log-in before anything is sent; the user is asked
    // outside libcurl, and a trusted key lets the log-in begin again, now known.
    m_mayAsk = true;
    auto loggedIn = logIn();
    m_mayAsk = false;
    if (loggedIn || !m_unknownKey)
        return loggedIn;
    if (auto trusted = trustUnknownKey(); !trusted)
        return trusted;
    return logIn();
}

Status SftpSession::trustUnknownKey()
{
    const auto key = std::move(*m_unknownKey);
    m_unknownKey.reset();
    const bool trusted =
        m_prompts && m_prompts->trustHostKey(m_host, m_port, key.type, ssh::fingerprint(key));
    if (!trusted) {
        return Status::refused(0, "The host key of " + ssh::knownHostsName(m_host, m_port) +
                                      " (" + key.type + " " + ssh::fingerprint(key) +
                                      ") is not known and was not trusted: the connection was "
                                      "refused. Known keys are in " + m_knownHosts + ".");
    }
    // Kept for the session also when the file cannot take it.
    m_sessionKey = key.blob;
    ssh::addHostKey(m_knownHosts, m_host, m_port, key);
    return {};
}

void SftpSession::useLogIn(const LogIn& way)
{
    curl_easy_setopt(m_easy, CURLOPT_SSH_AUTH_TYPES, way.methods);
    curl_easy_setopt(m_easy, CURLOPT_PASSWORD,
                     way.methods & CURLSSH_AUTH_PASSWORD ? m_password.c_str() : nullptr);
    curl_easy_setopt(m_easy, CURLOPT_SSH_PRIVATE_KEYFILE,
                     way.keyFile.empty() ? nullptr : way.keyFile.c_str());
    // Without a public key file libssh2 takes the public key from the private one.
    curl_easy_setopt(m_easy, CURLOPT_SSH_PUBLIC_KEYFILE,
                     way.publicKeyFile.empty() ? nullptr : way.publicKeyFile.c_str());
}

Status SftpSession::logIn()
{
    // A server that agrees to none of the host key types offered ends the log-in before
    // anything else; each type known for it is offered in turn, the one agreed kept.
    for (;;) {
        auto status = commands({"pwd"}, "log in");
        if (status)
            break;
        const std::string_view message = m_errorText;
        const bool disagreed = status.code() == kSecurityChannelError &&
                               message.find("Unable to exchange encryption keys") !=
                                   std::string_view::npos;
        if (!disagreed)
            return status;
        if (!m_hostKeyOffer->next()) {
            return Status::refused(0, m_hostKeyOffer->disagreement(
                                          ssh::knownHostsName(m_host, m_port), m_knownHosts,
                                          message));
        }
    }
    // libcurl answers "pwd" as an FTP server would: 257 "/home/user/" is current directory.
    const auto open = m_headers.find("257 \"");
    const auto close = m_headers.rfind("\" is current directory");
    if (open == std::string::npos || close == std::string::npos || close < open + 5 ||
        m_headers[open + 5] != '/')
        return Status::error(kInvalidServerResponse);
    m_directory = joinedPath("/", std::string_view(m_headers).substr(open + 5, close - open - 5));
    return {};
}

// --- exchanges ------------------------------------------------------------------------------

void SftpSession::prepare(const std::string& path, const std::vector<std::string>& quotes,
                          std::string what)
{
    m_headers.clear();
    m_errorText[0] = '\0';
    m_hostKeyRefusal.clear();
    m_what = std::move(what);
    setQuotes(quotes);
    curl_easy_setopt(m_easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
    // An absolute path that begins with "/~" would be taken for one in the login directory.
    std::string target = path.empty() ? "/~/" : path;
    if (!path.empty() && path.starts_with("/~") && (path.size() == 2 || path[2] == '/'))
        target = "/." + path;
    curl_easy_setopt(m_easy, CURLOPT_URL,
                     (m_baseUrl + url::escaped(target, url::notUnreservedOrSlash)).c_str());
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(m_timeouts.connectTimeout().count()));
}

Status SftpSession::commands(const std::vector<std::string>& quotes, std::string what)
{
    // The login directory's URL: without a body libcurl lists nothing there.
    prepare({}, quotes, std::move(what));
    return runWithoutBody();
}

Status SftpSession::runWithoutBody()
{
    return runToEnd(startExchange(Exchange::Commands, Text::Binary));
}

Status SftpSession::isDirectory(const std::string& path)
{
    // A folder is what the server opens as one: its listing is read to its end and dropped.
    // (Only some servers open "dir/." as a file, and SFTP's stat is not one of libcurl's
    // commands.)
    std::unique_ptr<Transfer> transfer;
    auto status = beginTransfer(path == "/" ? "/" : path + "/", Exchange::Download,
                                "cd " + quoted(path), 0, false, transfer);
    if (status) {
        std::string listing;
        status = readListing(std::move(transfer), listing);
        if (status || status.code() == kInvalidServerResponse)
            return status;
    }
    // A server that opened the folder and then refused a part of its listing (some refuse it
    // whole when an entry went away meanwhile) has shown a folder all the same.
    if (status.code() == kExtendedError &&
        std::string_view(m_errorText).starts_with(kReadFolderFailed))
        return {};
    return status;
}

Status SftpSession::beginTransfer(const std::string& path, Exchange exchange, std::string what,
                                  std::uint64_t offset, bool text,
                                  std::unique_ptr<Transfer>& transfer)
{
    // From an offset libcurl reads from there, or writes there with the file opened for
    // appending (placing the pushed body there before its first byte).
    const auto begin = [&] {
        prepare(path, {}, what);
        curl_easy_setopt(m_easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
        return startExchange(exchange, text ? Text::Converted : Text::Binary);
    };
    transfer = begin();
    // libcurl takes a body that brought nothing on a connection it reused (an empty file) for
    // the sign of a connection the server had closed, closes it, and then fails its own
    // retry (47). The session makes the exchange again itself, on a new connection.
    if (exchange != Exchange::Upload && transfer->done() && !transfer->stopped() &&
        !transfer->bodyStarted() && transfer->curlCode() == CURLE_TOO_MANY_REDIRECTS) {
        transfer->finish();
        transfer.reset();
        transfer = begin();
    }
    return settleStart(transfer);
}

Status SftpSession::libcurlOutcome(const Transfer& transfer) const
{
    const CURLcode result = transfer.curlCode();
    switch (result) {
    case CURLE_PEER_FAILED_VERIFICATION:
        if (!m_hostKeyRefusal.empty())
            return Status::refused(0, m_hostKeyRefusal);
        return Status::error(kSecurityChannelError);
    case CURLE_LOGIN_DENIED:
        return Status::withReply(kLoginFailure, {0, std::string(m_errorText)});
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_SSH:
        // A refusal of the server: its status, as FTP's replies are shown.
        if (const auto* status = statusIn(m_errorText))
            return Status::refused(status->code, m_what + ": " + std::string(status->text));
        if (result != CURLE_SSH)
            return Status::refused(0, m_what + ": " + m_errorText);
        // Otherwise SSH itself failed: the connection was lost under a body, or never made.
        return Status::error(transfer.bodyStarted() ? kConnectionReset : kSecurityChannelError);
    case CURLE_FAILED_INIT: // no SSH session could be established with the peer
        return Status::error(kSecurityChannelError);
    default:
        break;
    }
    return transfer.result();
}

// --- operations -----------------------------------------------------------------------------

std::string SftpSession::absolute(std::string_view name) const
{
    return joinedPath(m_directory, name);
}

Status SftpSession::currentDirectory(std::string& directory)
{
    directory = m_directory;
    return {};
}

Status SftpSession::changeDirectory(const std::string& directory)
{
    // The folder the walk ends in is checked, and each one that a ".." leaves (the folders on
    // the way are, as the server reaches the last one through them); ".." goes back to one
    // already passed or to a parent of the current directory.
    std::vector<std::string_view> steps;
    std::string_view rest = directory;
    while (!rest.empty()) {
        const auto slash = std::min(rest.find('/'), rest.size());
        const auto step = rest.substr(0, slash);
        rest.remove_prefix(std::min(slash + 1, rest.size()));
        if (!step.empty() && step != ".")
            steps.push_back(step);
    }
    std::string reached = directory.starts_with('/') ? "/" : m_directory;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        reached = joinedPath(reached, steps[i]);
        const bool left = i + 1 == steps.size() || steps[i + 1] == "..";
        if (steps[i] != ".." && left) {
            if (auto status = isDirectory(reached); !status)
                return status;
        }
    }
    m_directory = std::move(reached);
    return {};
}

Status SftpSession::createDirectory(const std::string& directory)
{
    const auto path = quoted(absolute(directory));
    return commands({"mkdir " + path}, "mkdir " + path);
}

Status SftpSession::deleteFile(const std::string& name)
{
    const auto path = quoted(absolute(name));
    return commands({"rm " + path}, "rm " + path);
}

Status SftpSession::renameFile(const std::string& existing, const std::string& newName)
{
    const auto paths = quoted(absolute(existing)) + " " + quoted(absolute(newName));
    return commands({"rename " + paths}, "rename " + paths);
}

Status SftpSession::list(ListedEntries& entries)
{
    return listFolder(m_directory, entries);
}

Status SftpSession::listFolder(const std::string& directory, ListedEntries& entries)
{
    // A URL that ends in "/" is listed: the server's long lines ("ls -l").
    const std::string folder = directory == "/" ? "/" : directory + "/";
    std::unique_ptr<Transfer> transfer;
    if (auto status = beginTransfer(folder, Exchange::Download, "ls " + quoted(directory), 0,
                                    false, transfer);
        !status)
        return status;
    // "." and "..", where the server lists them, stay folders of the listing, as over FTP.
    return readEntries(std::move(transfer), false, entries);
}

Status SftpSession::fileSize(const std::string& name, std::uint64_t& size)
{
    // The file's entry in its folder's listing: libcurl asks for no attributes by themselves.
    const std::string path = absolute(name);
    const auto slash = path.rfind('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    const std::string leaf = path.substr(slash + 1);
    if (leaf.empty())
        return Status::refused(4, "size " + quoted(path) + ": Operation failed");
    ListedEntries entries;
    if (auto status = listFolder(folder, entries); !status)
        return status;
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const ListedEntry& e) {
        return e.name == leaf && !e.isFolder();
    });
    if (entry == entries.end())
        return Status::refused(2, "size " + quoted(path) + ": No such file or directory");
    // The long lines are text for people, and some servers cut a long size there: the size
    // is the file's attribute, which libcurl asks for as it opens the file without a body
    // (and reports as unknown for a file of 0 bytes or a server that sends none).
    size = entry->size;
    prepare(path, {}, "size " + quoted(path));
    if (auto status = runWithoutBody(); !status) {
        // A file that cannot be opened for reading is left at its listed size.
        return status.code() == kExtendedError ? Status() : status;
    }
    curl_off_t attribute = -1;
    if (curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &attribute) == CURLE_OK &&
        attribute >= 0)
        size = static_cast<std::uint64_t>(attribute);
    return {};
}

Status SftpSession::openFile(const std::string& name, Body body, bool ascii,
                             std::uint64_t offset, std::unique_ptr<Transfer>& transfer)
{
    const std::string path = absolute(name);
    const bool upload = body == Body::Upload;
    return beginTransfer(path, upload ? Exchange::Upload : Exchange::Download,
                         (upload ? "put " : "get ") + quoted(path), offset, ascii, transfer);
}

// --- libcurl's callbacks ----------------------------------------------------------------------

bool SftpSession::headerLine(std::string_view line)
{
    if (m_headers.size() + line.size() > kMaxHeaderText)
        return false; // ends the exchange with an error
    m_headers.append(line);
    return true;
}

void SftpSession::socketOpened(curl_socket_t socket)
{
    m_socket = socket;
}

int SftpSession::onCloseSocket(void* self, curl_socket_t socket)
{
    auto& session = *static_cast<SftpSession*>(self);
    if (socket == session.m_socket)
        session.m_socket = CURL_SOCKET_BAD;
    return ::close(socket);
}

int SftpSession::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& session = *static_cast<SftpSession*>(self);
    // The engine marks an exchange done before it takes it out of libcurl's hands.
    if (!session.m_active || !session.m_active->done())
        return 0;
    if (session.m_socket != CURL_SOCKET_BAD)
        ::shutdown(session.m_socket, SHUT_RDWR);
    return 1;
}

int SftpSession::onHostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch,
                           void* self)
{
    return static_cast<SftpSession*>(self)->checkHostKey(found);
}

int SftpSession::checkHostKey(const curl_khkey* found)
{
    const std::string server = ssh::knownHostsName(m_host, m_port);
    // libcurl hands the server's key over as its blob (a length of 0 would mean base64).
    const auto key = found && found->key && found->len > 0
                         ? ssh::hostKeyFromBlob(std::string_view(found->key, found->len))
                         : std::nullopt;
    if (!key) {
        m_hostKeyRefusal =
            "The host key of " + server + " cannot be read: the connection was refused.";
        return CURLKHSTAT_REJECT;
    }
    const std::string shown = key->type + " " + ssh::fingerprint(*key);
    const auto status = ssh::checkHostKey(m_knownHosts, m_host, m_port, *key);
    switch (status) {
    case ssh::HostKeyStatus::Known:
        m_sessionKey = key->blob;
        return CURLKHSTAT_FINE;
    case ssh::HostKeyStatus::Revoked:
    case ssh::HostKeyStatus::Changed:
        m_hostKeyRefusal = ssh::hostKeyRefusal(status, server, shown, m_knownHosts);
        return CURLKHSTAT_REJECT;
    case ssh::HostKeyStatus::Unknown:
        break;
    }
    // Trusted earlier in this session (a new connection after a lost one, or a file that
    // could not take the key).
    if (!m_sessionKey.empty() && key->blob == m_sessionKey)
        return CURLKHSTAT_FINE;
    if (m_mayAsk) {
        m_unknownKey = *key;
        return CURLKHSTAT_REJECT;
    }
    m_hostKeyRefusal = "The host key of " + server + " (" + shown + ") is not known: the "
                       "connection was refused. Known keys are in " + m_knownHosts + ".";
    return CURLKHSTAT_REJECT;
}

} // namespace Skiffline::inet
