#include "LastError.h"

#include "ErrorCodes.h"

#include "InternetApi.h"

#include <cstring>

namespace Skiffline::inet {

namespace {
thread_local std::uint32_t t_lastError = 0;
thread_local std::uint32_t t_replyCode = 0;
thread_local std::string t_replyText;
} // namespace

std::uint32_t GetLastError() noexcept
{
    return t_lastError;
}

void SetLastError(std::uint32_t code) noexcept
{
    t_lastError = code;
}

void setLastResponse(std::uint32_t code, std::string text)
{
    t_replyCode = code;
    t_replyText = std::move(text);
}

bool fail(std::uint32_t code) noexcept
{
    t_lastError = code;
    return false;
}

bool failWithReply(std::uint32_t replyCode, std::string replyText)
{
    setLastResponse(replyCode, std::move(replyText));
    return fail(kExtendedError);
}

bool InternetGetLastResponseInfo(std::uint32_t* error, char* buffer, std::uint32_t* bufferLength)
{
    if (!bufferLength)
        return fail(kInvalidParameter);
    if (error)
        *error = t_replyCode;
    const auto needed = static_cast<std::uint32_t>(t_replyText.size());
    if (!buffer || *bufferLength <= needed) {
        *bufferLength = needed;
        return fail(kInsufficientBuffer);
    }
    std::memcpy(buffer, t_replyText.data(), needed);
    buffer[needed] = '\0';
    *bufferLength = needed;
    return true;
}

} // namespace Skiffline::inet
