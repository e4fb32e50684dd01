// The time-out options that the layer's handles share, in 32-bit milliseconds: option 2
// (connect), option 5 (send: the limit for a request body or an upload that stopped going out)
// and option 6 (receive: the limit for an answer, a body or any other exchange that stalled).
// A session holds them for the connections opened under it, each of which keeps a copy.
#pragma once

#include <chrono>
#include <cstdint>

namespace Skiffline::inet {

class TimeoutOptions {
public:
    static constexpr std::uint32_t kConnectTimeout = 2;
    static constexpr std::uint32_t kSendTimeout = 5;
    static constexpr std::uint32_t kReceiveTimeout = 6;
    static constexpr std::uint32_t kDefaultMs = 30000;

    std::uint32_t connectMs = kDefaultMs;
    std::uint32_t sendMs = kDefaultMs;
    std::uint32_t receiveMs = kDefaultMs;

    static constexpr bool isTimeout(std::uint32_t option)
    {
        return option == kConnectTimeout || option == kSendTimeout || option == kReceiveTimeout;
    }

    // The value of option, one of the three.
    std::uint32_t valueOf(std::uint32_t option) const;

    std::chrono::milliseconds connectTimeout() const
    {
        return std::chrono::milliseconds(connectMs);
    }
    std::chrono::milliseconds sendTimeout() const { return std::chrono::milliseconds(sendMs); }
    std::chrono::milliseconds receiveTimeout() const
    {
        return std::chrono::milliseconds(receiveMs);
    }

    // True when option is one of the three; then result holds the call's outcome (false with
    // the last error 122 or 12010 for a wrong length, 87 for a time-out of 0, which would end
    // every exchange at once).
    bool query(std::uint32_t option, void* buffer, std::uint32_t* bufferLength, bool& result) const;
    bool set(std::uint32_t option, const void* buffer, std::uint32_t bufferLength, bool& result);
};

} // namespace Skiffline::inet
