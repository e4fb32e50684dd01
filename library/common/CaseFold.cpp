#include "CaseFold.h"

#include "inet/UnicodeTables.h"
#include "inet/Utf8.h"

namespace Skiffline {

std::string foldCase(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        // ASCII, most names' every byte, folds to its lower case without a table.
        const char c = text[at];
        if (static_cast<unsigned char>(c) < 0x80) {
            folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            ++at;
            continue;
        }
        std::size_t length = 0;
        const char32_t character = inet::utf8::decode(text.substr(at), length);
        if (length == 0) { // not UTF-8: the byte as it is
            folded.push_back(c);
            ++at;
            continue;
        }
        inet::utf8::append(folded, inet::unicode::simpleFold(character));
        at += length;
    }
    return folded;
}

} // namespace Skiffline
