// The time-out options that the layer's handles share: option 2 (connect) and option 6
// (receive, also the limit for a stalled exchange), 32-bit milliseconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace Skiffline::inet {

class TimeoutOptions {
public:
    static constexpr std::uint32_t kConnectTimeout = 2;
    static constexpr std::uint32_t kReceiveTimeout = 6;

    std::uint32_t connectMs = 30000;
    std::uint32_t receiveMs = 30000;

    std::chrono::milliseconds connectTimeout() const
    {
        return std::chrono::milliseconds(connectMs);
    }
    std::chrono::milliseconds receiveTimeout() const
    {
        return std::chrono::milliseconds(receiveMs);
    }

    // True when option is one of the two; then result holds the call's outcome (false with
    // the last error 122 or 12010 for a wrong length).
    bool query(std::uint32_t option, void* buffer, std::uint32_t* bufferLength, bool& result) const;
    bool set(std::uint32_t option, const void* buffer, std::uint32_t bufferLength, bool& result);
};

} // namespace Skiffline::inet
