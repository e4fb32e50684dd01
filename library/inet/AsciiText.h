// ASCII letter case for the texts of protocols and URLs (schemes, header names, host names,
// keywords of listings), independent of the locale. Names that users or servers choose fold
// with Unicode's rules instead, outside the layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Skiffline::inet::ascii {

constexpr char lower(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lower(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = lower(c);
    return out;
}

constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    return true;
}

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

constexpr bool containsIgnoringCase(std::string_view text, std::string_view part) noexcept
{
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (startsWithIgnoringCase(text.substr(at), part))
            return true;
    return part.empty();
}

} // namespace Skiffline::inet::ascii
