// Small text tests of HTTP's grammar: header names and schemes compare without regard to
// ASCII letter case, and values lose their surrounding blanks.
#pragma once

#include <string_view>

namespace Skiffline::inet {

class HttpText {
public:
    static constexpr char lower(char c) noexcept
    {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept
    {
        if (text.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (lower(text[i]) != lower(prefix[i]))
                return false;
        return true;
    }
    static constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept
    {
        return a.size() == b.size() && startsWithIgnoringCase(a, b);
    }
    // Without leading and trailing spaces and tabs.
    static constexpr std::string_view trim(std::string_view text) noexcept
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }
};

} // namespace Skiffline::inet
