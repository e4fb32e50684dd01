// What the layer may have to ask the user in the middle of an exchange, handed down by the
// classes above it: the layer itself shows nothing and knows no dialog.
#pragma once

#include "Credentials.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Skiffline::inet {

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // Credentials for server (host and port) whose challenge named realm (shown as given);
    // proxy when a proxy asks. Nothing when the user cancelled or nobody can be asked.
    virtual std::optional<Credentials> credentials(const std::string& server,
                                                   const std::string& realm, bool proxy) = 0;
    // Whether the user trusts the SSH host key that a server (host and port) sent and that
    // known_hosts does not hold: keyType as the key names itself ("ssh-ed25519"), fingerprint
    // as OpenSSH prints it ("SHA256:" and base64). False when the user cancelled or nobody can
    // be asked.
    virtual bool trustHostKey(const std::string& host, std::uint16_t port,
                              const std::string& keyType, const std::string& fingerprint) = 0;
};

} // namespace Skiffline::inet
