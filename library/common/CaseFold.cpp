#include "CaseFold.h"

#include "inet/UnicodeTables.h"
#include "inet/Utf8.h"

namespace Skiffline {

std::string foldCase(std::string_view text)
{
    // ASCII, most names' every byte, folds to its lower case without a table: the name is
    // copied whole and lowered in place up to its first byte that is not ASCII.
    std::string folded(text);
    std::size_t at = 0;
    for (; at < folded.size(); ++at) {
        const auto c = static_cast<unsigned char>(folded[at]);
        if (c >= 0x80)
            break;
        if (c >= 'A' && c <= 'Z')
            folded[at] = static_cast<char>(c - 'A' + 'a');
    }
    if (at == folded.size())
        return folded;

    // From there on each character goes through the tables.
    folded.resize(at);
    while (at < text.size()) {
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
