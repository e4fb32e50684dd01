// The host key types an SSH connection offers the server. libcurl asks libssh2 for the type of
// the first line for the server in the known_hosts file it is given, and for that type only, so
// that a file whose first line for a server holds an RSA key offers SHA-1 RSA alone, which
// OpenSSH 8.8 and later refuse. The offer hands libcurl a file of its own instead, kept in
// memory, holding one key that the user's file records for the server at a time: the types
// strongest first (ed25519, ECDSA, RSA), one log-in each until the server agrees to one. The
// user's file still decides whether the key the server shows is known (SshKnownHosts).
#pragma once

#include "SshKnownHosts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Skiffline::inet::ssh {

class HostKeyOffer {
public:
    // known: the keys the user's file records for the server (knownKeys), in any order.
    HostKeyOffer(std::vector<HostKey> known, std::string_view host, std::uint16_t port);
    ~HostKeyOffer();
    HostKeyOffer(const HostKeyOffer&) = delete;
    HostKeyOffer& operator=(const HostKeyOffer&) = delete;

    // The file for libcurl (CURLOPT_SSH_KNOWNHOSTS), holding the type now offered (nothing
    // when the server is not known: libssh2 offers all it knows); empty when no file could be
    // made, and libcurl then reads the user's file itself.
    const std::string& path() const { return m_path; }
    // Offers the next type; false when every one was offered.
    bool next();
    // Why no key exchange could be agreed with server: the host key types offered, those known in
    // knownHostsFile, what libssh2 said, and that an RSA key needs a libssh2 with SHA-2
    // signatures when this one has none.
    std::string disagreement(const std::string& server, const std::string& knownHostsFile,
                             std::string_view libsshMessage) const;

    // The SSH name of the types a key of this type is offered as, by this libssh2.
    static std::vector<std::string> offeredTypes(const std::string& keyType);
    // Whether this libssh2 signs RSA host keys with SHA-2 (rsa-sha2-256/512): 1.11 and later.
    static bool hasRsaSha2();

private:
    void write();

    std::vector<HostKey> m_keys; // one per type, strongest first
    std::size_t m_current = 0;
    std::string m_host;
    std::uint16_t m_port = 0;
    int m_fd = -1;
    std::string m_path;
};

} // namespace Skiffline::inet::ssh
