// A file-transfer session over SSH's file transfer protocol (SFTP), through libcurl's libssh2
// backend, on CurlFileSession: libcurl keeps the logged-in SSH connection from one exchange
// to the next (a connection that was lost is made again by libcurl with a new log-in, which
// costs the session nothing: all its state is on this side).
//
// SFTP has no current directory on the server. The session keeps it, starting in the login
// directory (libcurl's "pwd" quote), and every exchange names an absolute path joined from it,
// with "." and ".." taken out on this side (a ".." after a symbolic link goes to the link's
// folder, not to its target's parent). Each folder a change of directory walks into is checked
// to be one. The directory operations are libcurl's quote commands (mkdir, rm, rename) in an
// exchange without a body; listings are the server's long lines, read by ListingParser. A
// server's refusal is 12003 with a reply of what was asked and SFTP's status, for example
// 'rm "/home/u/a.txt": No such file or directory' (the reply's code: the status's number).
//
// Text transfers: SFTP moves bytes only, so a text's line ends are converted on this side, by
// the transfer's filters (CrLfToLf as it arrives, LfToCrLf as it is sent).
//
// An exchange that its transfer gives up on (a cancel, a stall) loses its connection: libcurl
// would first close the SFTP file and the SSH session with the server, waiting for answers
// that a stalled server never sends, so the connection's socket is shut down before that.
//
// Host keys are always checked against the user's known_hosts (SshKnownHosts: the file that
// $SKIFFLINE_KNOWN_HOSTS names, else ~/.ssh/known_hosts): a known
// key goes on; a key other than those recorded for the server (of any type), or a revoked one,
// ends the connection before anything else is sent, with no way to accept it. An unknown key
// ends the first log-in there too; the user is asked through the prompts outside libcurl, and
// a trusted key is recorded in the file as OpenSSH records it and the log-in made again. The
// server is offered the types of the keys the file records for it, strongest first, each in a
// log-in of its own until it agrees to one (SshHostKeyOffer).
#pragma once

#include "../UserPrompts.h"
#include "../files/CurlFileSession.h"
#include "SshKnownHosts.h"

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Skiffline::inet {

struct Scheme;

namespace ssh {
class HostKeyOffer;
}

class SftpSession final : public CurlFileSession {
public:
    // Connects and logs in as userName (the local user when null or empty) to server (an IPv6
    // address without brackets); port 0 means the scheme's default port.
    // With a password, by password (or keyboard-interactive with it); without one, by the SSH
    // agent (SSH_AUTH_SOCK), then ~/.ssh/id_ed25519, then ~/.ssh/id_rsa, each tried in a
    // log-in of its own, as OpenSSH's client tries them.
    // Failures: 12015 when every way of logging in was refused (or there was none); 12003
    // with a text naming the server when its host key was refused (changed, revoked, or
    // unknown and not trusted) or no key exchange could be agreed with it (the text names the
    // types offered and known); 12029 refused, 12007 unknown host, 12002 no answer in time,
    // 12017 cancelled through the token.
    static Status open(const Scheme& scheme, std::string_view server, std::uint16_t port,
                       const char* userName, const char* password,
                       const TimeoutOptions& timeouts, std::shared_ptr<CancelToken> cancel,
                       std::shared_ptr<UserPrompts> prompts,
                       std::unique_ptr<SftpSession>& session);
    ~SftpSession() override;

    // The directory the session keeps; nothing is sent.
    Status currentDirectory(std::string& directory) override;
    Status changeDirectory(const std::string& directory) override;
    Status createDirectory(const std::string& directory) override;
    Status deleteFile(const std::string& name) override;
    Status renameFile(const std::string& existing, const std::string& newName) override;
    // The entries of the current directory but "." and "..".
    Status list(ListedEntries& entries) override;
    // Of a file that its folder's listing names: its size attribute, as the server sends it when
    // the file is opened (the listed size when it cannot be opened or sends none).
    Status fileSize(const std::string& name, std::uint64_t& size) override;
    // From an offset: a download reads from there; an upload opens the file for appending.
    Status openFile(const std::string& name, Body body, bool ascii, std::uint64_t offset,
                    std::unique_ptr<Transfer>& transfer) override;

private:
    Status libcurlOutcome(const Transfer& transfer) const override;
    // One way of logging in.
    struct LogIn {
        long methods = 0; // CURLSSH_AUTH_*
        std::string keyFile;
        std::string publicKeyFile; // empty: libssh2 takes it from the private key
        std::string name;          // as the refusal lists it
    };

    SftpSession(const TimeoutOptions& timeouts, std::shared_ptr<CancelToken> cancel,
                std::shared_ptr<UserPrompts> prompts);

    // Makes the handles and sets the options of every exchange.
    Status setUp(const Scheme& scheme, std::string_view server, std::uint16_t port,
                 const char* userName);
    // The ways of logging in, in the order they are tried (see open()).
    static std::vector<LogIn> waysToLogIn(bool byPassword);
    void useLogIn(const LogIn& way);
    // One log-in, which also learns the login directory.
    Status logIn();
    // A log-in by way, made again once the user trusts the unknown host key that ended it
    // (12015 when the server refused this way).
    Status logInWith(const LogIn& way);
    // Asks the user about the unknown host key that ended a log-in and records it when
    // trusted; 12003 when it is not.
    Status trustUnknownKey();
    // Sets up an exchange of path (absolute; empty for the login directory) with these quote
    // commands before it; what names it in a refusal's text ("mkdir \"/a/b\"").
    void prepare(const std::string& path, const std::vector<std::string>& quotes,
                 std::string what);
    // Runs the exchange that prepare() set up, without a body.
    Status runWithoutBody();
    // Runs quote commands in one exchange without a body.
    Status commands(const std::vector<std::string>& quotes, std::string what);
    // Whether path is a folder (the server lists it): a failure when it is not or cannot be
    // listed.
    Status isDirectory(const std::string& path);
    // Begins a body exchange of path (a file, or with a trailing "/" a listing), from offset;
    // text: its line ends converted.
    Status beginTransfer(const std::string& path, Exchange exchange, std::string what,
                         std::uint64_t offset, bool text, std::unique_ptr<Transfer>& transfer);
    // The entries of the absolute folder directory but "." and "..".
    Status listFolder(const std::string& directory, ListedEntries& entries);
    // The absolute, normalised path of name taken from the current directory.
    std::string absolute(std::string_view name) const;

    // What libcurl reports of its quote commands, within bounds.
    bool headerLine(std::string_view line) override;
    // The SSH connection's socket, known so that it can be shut down.
    void socketOpened(curl_socket_t socket) override;
    static int onCloseSocket(void* self, curl_socket_t socket);
    static int onHostKey(CURL* easy, const curl_khkey* known, const curl_khkey* found,
                         curl_khmatch match, void* self);
    int checkHostKey(const curl_khkey* found);
    // Called by libcurl as it goes, also while it ends an exchange: once the transfer gave the
    // exchange up, shuts the socket down and stops libcurl there.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::string m_host;
    std::string m_userName;
    std::string m_password;
    std::shared_ptr<UserPrompts> m_prompts;
    std::string m_what;    // what the exchange does, for a refusal's text
    std::string m_headers; // what libcurl reported of its quote commands
    char m_errorText[CURL_ERROR_SIZE] = {};
    std::string m_directory; // absolute, without a trailing "/" but for the root
    curl_socket_t m_socket = CURL_SOCKET_BAD; // the SSH connection's, while it is open

    // Host keys.
    std::string m_knownHosts;
    std::unique_ptr<ssh::HostKeyOffer> m_hostKeyOffer; // the key types offered the server
    std::string m_sessionKey;     // the blob of the key this session went on with
    bool m_mayAsk = false;        // an unknown key may be shown to the user (the first log-in)
    std::optional<ssh::HostKey> m_unknownKey; // the unknown key that ended a log-in
    std::string m_hostKeyRefusal; // why this exchange's host key was refused
};

} // namespace Skiffline::inet
