// The handle of InternetOpen: what every connection under it inherits.
#pragma once

#include "CancelToken.h"
#include "CurlShare.h"
#include "Driver.h"
#include "Handle.h"
#include "TimeoutOptions.h"
#include "UserPrompts.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Skiffline::inet {

// What separates the names of a proxy bypass list: spaces, commas or semicolons.
inline constexpr std::string_view kBypassSeparators = " ,;";

class SessionHandle final : public Handle {
public:
    SessionHandle() : Handle(HandleKind::Session) {}
    // A copy of a session's settings, made by a connection: it shares the session's token,
    // prompts, share and driver, which it is given, and makes none of its own.
    struct SettingsCopy {};
    explicit SessionHandle(SettingsCopy) : Handle(HandleKind::Session), share(), driver() {}

    // The time-outs 2, 5 and 6, which each connection opened later starts with.
    bool queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength) override;
    bool setOption(std::uint32_t option, const void* buffer, std::uint32_t bufferLength) override;

    std::string agent;
    // 0 or 4: the environment's http_proxy, https_proxy and no_proxy; 1: no proxy; 3: proxy.
    std::uint32_t accessType = 0;
    std::optional<std::string> proxy;       // access type 3 only
    std::optional<std::string> proxyBypass; // access type 3 only; names as kBypassSeparators part them
    TimeoutOptions timeouts;
    // Shared by every connection and transfer under the session (a connection keeps a copy of
    // these settings, and with it the same token).
    std::shared_ptr<CancelToken> cancelToken = std::make_shared<CancelToken>();
    // Who answers the layer's questions to the user; none: every question is cancelled.
    std::shared_ptr<UserPrompts> prompts;
    // The open connections, TLS sessions and name lookups of the session's HTTP requests.
    std::shared_ptr<CurlShare> share = std::make_shared<CurlShare>();
    // What runs the session's HTTP transfers (one at a time: a session is used from one
    // thread).
    std::shared_ptr<Driver> driver = std::make_shared<Driver>();
};

} // namespace Skiffline::inet
