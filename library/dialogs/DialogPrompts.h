// The layer's prompts answered through the calling thread's dialog backend.
#pragma once

#include "inet/UserPrompts.h"

#include <memory>

namespace Skiffline {

class DialogPrompts final : public inet::UserPrompts {
public:
    std::optional<inet::Credentials> credentials(const std::string& server,
                                                 const std::string& realm, bool proxy) override;
    bool trustHostKey(const std::string& host, std::uint16_t port, const std::string& keyType,
                      const std::string& fingerprint) override;
};

// The one instance the classes hand to their sessions.
std::shared_ptr<inet::UserPrompts> dialogPrompts();

} // namespace Skiffline
