// Small text tests of HTTP's grammar: values lose their surrounding blanks (names and schemes
// compare with the layer's ASCII helper); and a server's text made fit to be shown to the user.
#pragma once

#include "../UnicodeTables.h"
#include "../Utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Skiffline::inet {

class HttpText {
public:
    // Without leading and trailing spaces and tabs.
    static constexpr std::string_view trim(std::string_view text) noexcept
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }

    // A server's text as the user may see it, in a prompt that must not be dressed as another
    // server's: without control characters (C0, DEL, C1), without format characters (the
    // marks, embeddings, overrides and isolates that reorder text, and the zero-width ones that
    // join or hide, such as U+200B-U+200D, U+2060 and U+FEFF) and the line and paragraph
    // separators (U+2028, U+2029); a byte that starts no UTF-8 character becomes U+FFFD. At
    // most maxBytes long, never ending inside a character.
    static std::string displayable(std::string_view text, std::size_t maxBytes)
    {
        static constexpr std::string_view replacement = "\xEF\xBF\xBD";
        std::string shown;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t length = 0;
            char32_t character = utf8::decode(text.substr(at), length);
            std::string_view piece = text.substr(at, length);
            if (length == 0) {
                character = 0xFFFD;
                piece = replacement;
                length = 1;
            }
            at += length;
            if (isHidden(character))
                continue;
            if (shown.size() + piece.size() > maxBytes)
                break;
            shown.append(piece);
        }
        return shown;
    }

private:
    // Every bidirectional mark, embedding, override and isolate is a format character (Cf).
    static bool isHidden(char32_t c) noexcept
    {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
               unicode::isFormatCharacter(c);
    }
};

} // namespace Skiffline::inet
