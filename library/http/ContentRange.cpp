/*
 * Parses a header value by cutting it in stages, at the unit, the slash and then the dash, and
 * gives up at the first part that does not fit, so a caller gets either a checked result or
 * nothing.
 */
#include "ContentRange.h"

#include <charconv>

namespace Skiffline {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A whole decimal number, digits only.
std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // A sign, an inner space or a value beyond 64 bits fails here, as does trailing text: "12x"
    // stops before end.
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

bool startsWithBytesUnit(std::string_view text)
{
    constexpr std::string_view unit = "bytes";
    // The text must be longer than the unit, or reading the separator after it would run past the
    // end.
    if (text.size() <= unit.size() || (text[unit.size()] != ' ' && text[unit.size()] != '\t'))
        return false;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        // Setting bit 0x20 lowers ASCII capitals, so "Bytes" matches too.
        if ((text[i] | 0x20) != unit[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<ContentRange> ContentRange::parse(std::string_view value)
{
    value = trimmed(value);
    if (!startsWithBytesUnit(value))
        return std::nullopt;
    value = trimmed(value.substr(5));
    const auto slash = value.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto range = trimmed(value.substr(0, slash));
    const auto length = trimmed(value.substr(slash + 1));
    ContentRange parsed;
    if (length != "*") {
        parsed.total = number(length);
        if (!parsed.total)
            return std::nullopt;
    }
    if (range == "*")
        return parsed.total ? std::optional(parsed) : std::nullopt;
    const auto dash = range.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    parsed.first = number(range.substr(0, dash));
    parsed.last = number(range.substr(dash + 1));
    // The last position is inclusive, so it must stay below the total: "0-99/100" passes,
    // "0-100/100" does not.
    if (!parsed.first || !parsed.last || *parsed.last < *parsed.first ||
        (parsed.total && *parsed.last >= *parsed.total))
        return std::nullopt;
    return parsed;
}

} // namespace Skiffline
