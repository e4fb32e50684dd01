// The two properties of characters that the library needs, from tables that the build makes
// out of Unicode's own data files (unicode/make_tables.py): no Unicode library is linked.
#pragma once

namespace Skiffline::inet::unicode {

// The character's simple case folding (CaseFolding.txt, statuses C and S): "A" gives "a",
// "Ω" gives "ω"; a character without one gives itself.
char32_t simpleFold(char32_t c) noexcept;

// Whether the character is a format character (general category Cf): the invisible ones that
// join, break or reorder text, such as U+200B ZERO WIDTH SPACE and U+FEFF.
bool isFormatCharacter(char32_t c) noexcept;

} // namespace Skiffline::inet::unicode
