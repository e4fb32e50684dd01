/*
 * Moves two time-out values in and out of untyped option buffers. The return value only says
 * whether the option was recognised, so a handle can try its other options after a false, while
 * the outcome travels in result.
 */
#include "TimeoutOptions.h"

#include "ErrorCodes.h"
#include "LastError.h"

#include <cstring>

namespace Skiffline::inet {

bool TimeoutOptions::query(std::uint32_t option, void* buffer, std::uint32_t* bufferLength,
                               bool& result) const
{
    if (option != kConnectTimeout && option != kReceiveTimeout)
        return false;
    // A larger buffer is fine here, whereas set wants exactly 4 bytes.
    if (!buffer || *bufferLength < sizeof(std::uint32_t)) {
        *bufferLength = sizeof(std::uint32_t);
        result = fail(kInsufficientBuffer);
        return true;
    }
    const std::uint32_t value = option == kConnectTimeout ? connectMs : receiveMs;
    // Copied bytewise because the caller's buffer may not be aligned.
    std::memcpy(buffer, &value, sizeof value);
    *bufferLength = sizeof value;
    result = true;
    return true;
}

bool TimeoutOptions::set(std::uint32_t option, const void* buffer, std::uint32_t bufferLength,
                             bool& result)
{
    if (option != kConnectTimeout && option != kReceiveTimeout)
        return false;
    if (!buffer || bufferLength != sizeof(std::uint32_t)) {
        result = fail(kBadOptionLength);
        return true;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, buffer, sizeof value);
    (option == kConnectTimeout ? connectMs : receiveMs) = value;
    result = true;
    return true;
}

} // namespace Skiffline::inet
