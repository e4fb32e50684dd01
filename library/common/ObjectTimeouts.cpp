/*
 * Keeps an object's time-outs in m_values and passes them on to Internet handles. A change through
 * set goes to the kept value and to the handles open now, while applyTo gives the kept values to a
 * session opened later. Arguments are checked before m_values is touched, so a refused call leaves
 * it as it was.
 */
#include "ObjectTimeouts.h"

#include "ErrorReporting.h"
#include "inet/ErrorCodes.h"

#include <Skiffline/Constants.h>

namespace Skiffline {

namespace {

[[noreturn]] void refuse(std::int32_t number, const std::string& source)
{
    raiseError(number, source, fInetErrorText(number));
}

void checkOption(std::int32_t option, const std::string& source)
{
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    if (option < 0 || !inet::TimeoutOptions::isTimeout(static_cast<std::uint32_t>(option)))
        refuse(SKL_ERROR_INTERNET_INVALID_OPTION, source);
}

} // namespace

std::int32_t ObjectTimeouts::get(std::int32_t option, const std::string& source) const
{
    checkOption(option, source);
    return static_cast<std::int32_t>(m_values.valueOf(static_cast<std::uint32_t>(option)));
}

void ObjectTimeouts::set(std::int32_t option, std::int32_t milliseconds, const std::string& source,
                         std::initializer_list<inet::HINTERNET> handles)
{
    checkOption(option, source);
    if (milliseconds < 1)
        refuse(static_cast<std::int32_t>(inet::kInvalidParameter), source);
    const auto value = static_cast<std::uint32_t>(milliseconds);
    bool result = false;
    m_values.set(static_cast<std::uint32_t>(option), &value, sizeof value, result);
    // The object's own handles take any time-out above 0; the next exchange on each uses it.
    for (inet::HINTERNET handle : handles) {
        // Null entries are skipped, so a caller may list handles it has not opened.
        if (handle)
            inet::InternetSetOption(handle, static_cast<std::uint32_t>(option), &value,
                                    sizeof value);
    }
}

bool ObjectTimeouts::applyTo(inet::HINTERNET handle) const
{
    for (const std::uint32_t option : {inet::TimeoutOptions::kConnectTimeout,
                                       inet::TimeoutOptions::kSendTimeout,
                                       inet::TimeoutOptions::kReceiveTimeout}) {
        const std::uint32_t value = m_values.valueOf(option);
        // Stops at the first refusal, so time-outs set before it stay on the handle.
        if (!inet::InternetSetOption(handle, option, &value, sizeof value))
            return false;
    }
    return true;
}

} // namespace Skiffline
