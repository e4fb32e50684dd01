#include <Skiffline/Variant.h>

#include "ErrorReporting.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Skiffline {

namespace {

// A decimal number in text, with optional surrounding spaces; nothing else.
bool parseNumber(const std::string& text, double& value)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const auto last = text.find_last_not_of(" \t");
    const std::string trimmed = text.substr(first, last - first + 1);
    char* end = nullptr;
    value = std::strtod(trimmed.c_str(), &end);
    // strtod stops at the first character it cannot use, so end must be at the terminator: "12"
    // passes, "12x" fails. "1e999" overflows to infinity and is refused too.
    return end && *end == '\0' && std::isfinite(value);
}

} // namespace

std::string Variant::ToText() const
{
    if (const auto* text = std::get_if<std::string>(&m_value))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&m_value))
        return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&m_value)) {
        char buffer[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, which fits in 64 bytes.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return std::string(buffer, result.ptr);
    }
    return {};
}

double Variant::ToDouble() const
{
    if (const auto* integer = std::get_if<std::int64_t>(&m_value))
        return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&m_value))
        return *real;
    double value = 0;
    if (const auto* text = std::get_if<std::string>(&m_value); text && parseNumber(*text, value))
        return value;
    raiseError(kErrorTypeMismatch, "Skiffline", runtimeErrorText(kErrorTypeMismatch));
}

std::int32_t Variant::ToInt32() const
{
    // Rounded half to even, as the automation layer converts.
    const double value = std::nearbyint(ToDouble());
    // The range is tested after rounding: 2147483647.4 becomes 2147483647 and passes, 2147483647.6
    // becomes 2147483648 and raises Overflow.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        raiseError(kErrorOverflow, "Skiffline", runtimeErrorText(kErrorOverflow));
    return static_cast<std::int32_t>(value);
}

} // namespace Skiffline
