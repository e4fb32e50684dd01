#include "CaseFold.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace Skiffline {

std::string foldCase(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t at = 0;
    while (at < length) {
        // ASCII, most names' every byte, folds to its lower case without a table.
        if (bytes[at] < 0x80) {
            const char c = text[at++];
            folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            continue;
        }
        const std::size_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) { // not UTF-8: the bytes of the ill-formed sequence as they are
            folded.append(text.substr(start, at - start));
            continue;
        }
        std::uint8_t encoded[U8_MAX_LENGTH];
        std::int32_t size = 0;
        U8_APPEND_UNSAFE(encoded, size, u_foldCase(c, U_FOLD_CASE_DEFAULT));
        folded.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    }
    return folded;
}

} // namespace Skiffline
