// The Content-Range of a 206 or 416 answer, "bytes FIRST-LAST/TOTAL" or "bytes */TOTAL" (a
// TOTAL of "*" is unknown).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Skiffline {

struct ContentRange {
    std::optional<std::uint64_t> first; // with last: the bytes the answer carries
    std::optional<std::uint64_t> last;
    std::optional<std::uint64_t> total; // the whole resource's length

    // The range a header value gives; nothing when it is no byte range, when its last byte
    // comes before its first, or when a total it gives does not hold the range.
    static std::optional<ContentRange> parse(std::string_view value);
};

} // namespace Skiffline
