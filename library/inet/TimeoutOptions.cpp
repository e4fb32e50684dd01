#include "TimeoutOptions.h"

#include "ErrorCodes.h"
#include "LastError.h"

#include <cstring>

namespace Skiffline::inet {

std::uint32_t TimeoutOptions::valueOf(std::uint32_t option) const
{
    return option == kConnectTimeout ? connectMs : option == kSendTimeout ? sendMs : receiveMs;
}

bool TimeoutOptions::query(std::uint32_t option, void* buffer, std::uint32_t* bufferLength,
                           bool& result) const
{
    if (!isTimeout(option))
        return false;
    if (!buffer || *bufferLength < sizeof(std::uint32_t)) {
        *bufferLength = sizeof(std::uint32_t);
        result = fail(kInsufficientBuffer);
        return true;
    }
    const std::uint32_t value = valueOf(option);
    std::memcpy(buffer, &value, sizeof value);
    *bufferLength = sizeof value;
    result = true;
    return true;
}

bool TimeoutOptions::set(std::uint32_t option, const void* buffer, std::uint32_t bufferLength,
                         bool& result)
{
    if (!isTimeout(option))
        return false;
    if (!buffer || bufferLength != sizeof(std::uint32_t)) {
        result = fail(kBadOptionLength);
        return true;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, buffer, sizeof value);
    if (value == 0) {
        result = fail(kInvalidParameter);
        return true;
    }
    (option == kConnectTimeout ? connectMs : option == kSendTimeout ? sendMs : receiveMs) = value;
    result = true;
    return true;
}

} // namespace Skiffline::inet
