// The handle of InternetOpen: what every connection under it inherits.
#pragma once

#include "Handle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Skiffline::inet {

class SessionHandle final : public Handle {
public:
    SessionHandle() noexcept : Handle(HandleKind::Session) {}

    std::string agent;
    // 0 or 4: the environment's http_proxy, https_proxy and no_proxy; 1: no proxy; 3: proxy.
    std::uint32_t accessType = 0;
    std::optional<std::string> proxy;       // access type 3 only
    std::optional<std::string> proxyBypass; // access type 3 only
    std::uint32_t flags = 0;
};

} // namespace Skiffline::inet
