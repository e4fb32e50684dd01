// The header lines a request carries besides those the engine writes itself, with the
// modifiers of HttpAddRequestHeaders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Skiffline::inet {

class HttpHeaderList {
public:
    // Modifier flags of HttpAddRequestHeaders.
    static constexpr std::uint32_t kAddIfNew = 0x10000000;
    static constexpr std::uint32_t kAdd = 0x20000000;
    static constexpr std::uint32_t kCoalesceWithComma = 0x40000000;
    static constexpr std::uint32_t kCoalesceWithSemicolon = 0x01000000;
    static constexpr std::uint32_t kReplace = 0x80000000;

    // Applies CR LF separated lines "Name: value" with the modifiers. 0 on success, else the
    // error: 12153 for a malformed line (a bare CR or LF, a NUL, no name, a leading space or
    // tab), 12155 when ADD_IF_NEW meets an existing header, 12150 when REPLACE without ADD
    // finds none. A malformed text changes nothing.
    std::uint32_t apply(std::string_view text, std::uint32_t modifiers);

    // The lines in order, as "Name: value".
    std::vector<std::string> lines() const;
    // True when a header of that name (ignoring case) is present.
    bool contains(std::string_view name) const;
    // Removes every header of that name (ignoring case).
    void remove(std::string_view name);

    // True when text can stand in one header line: no CR, LF, NUL or other control but tab.
    static bool isSafeValue(std::string_view text);
    // True when text is a header name (a token).
    static bool isToken(std::string_view text);

private:
    std::uint32_t applyOne(std::string name, std::string value, std::uint32_t modifiers);
    std::vector<std::pair<std::string, std::string>> m_headers;
};

} // namespace Skiffline::inet
