// The user's record of SSH host keys, in OpenSSH's known_hosts file and format: one key per
// line, "hosts type base64 [comment]", where hosts is a comma-separated list of patterns ("*"
// and "?" as wildcards, "!" to exclude, "[host]:port" for a port other than 22) or one hashed
// name "|1|salt|hash" (HMAC-SHA1 of the name under the salt, both base64). A line may begin
// with a marker: "@revoked" refuses its key for its hosts; "@cert-authority" names an
// authority of host certificates, which this client does not take, and is passed over. Lines
// that cannot be read are passed over as OpenSSH does, so that one bad line hides no other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Skiffline::inet::ssh {

// A server's host key: its blob (the key in SSH's wire form) and the type that the blob names.
struct HostKey {
    std::string type; // "ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp256", ...
    std::string blob;
};

// The key of a blob; nothing when the blob does not begin with a type name.
std::optional<HostKey> hostKeyFromBlob(std::string_view blob);

// "SHA256:" and the base64 of the blob's SHA-256 without padding, as OpenSSH prints it.
std::string fingerprint(const HostKey& key);

// How known_hosts names a server (host: an IPv6 address without brackets): the host in lower
// case on port 22, else "[host]:port".
std::string knownHostsName(std::string_view host, std::uint16_t port);

// The user's ~/.ssh, with HOME deciding where ~ is (the password database when HOME is unset).
std::string userSshFolder();

// The local user's name, which OpenSSH's client logs in with when given none.
std::string localUserName();

// The known_hosts file that host keys are checked against and added to: $SKIFFLINE_KNOWN_HOSTS
// when it is set and not empty, else known_hosts in the user's ~/.ssh.
std::string knownHostsFile();

enum class HostKeyStatus {
    Known,   // a line for the server holds this key
    Unknown, // no line names the server
    Changed, // lines name the server, none with this key
    Revoked, // a "@revoked" line for the server holds this key
};

// The keys that the file's lines for the server record (revoked ones not), each once, in the
// order of the file.
std::vector<HostKey> knownKeys(const std::string& path, std::string_view host,
                               std::uint16_t port);

// What the file at path (missing or unreadable: empty) says of the server's key.
HostKeyStatus checkHostKey(const std::string& path, std::string_view host, std::uint16_t port,
                           const HostKey& key);
// Why a key that check gave as Revoked or Changed is refused, for the user: the server
// ("[host]:port" or "host"), the key as shown ("ssh-ed25519 SHA256:...") and the file. Empty for
// the other states.
std::string hostKeyRefusal(HostKeyStatus status, const std::string& server,
                           const std::string& shown, const std::string& path);

// The line "name type base64" (with its line end) that records key for the server.
std::string knownHostsLine(std::string_view host, std::uint16_t port, const HostKey& key);

// Appends knownHostsLine for the server to the file, as OpenSSH records a key the user
// accepted, creating the file (0600) and its folder (0700) when they are missing. False when
// the line could not be written.
bool addHostKey(const std::string& path, std::string_view host, std::uint16_t port,
                const HostKey& key);

} // namespace Skiffline::inet::ssh
