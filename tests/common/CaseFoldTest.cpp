// Case folding of names: each character folded on its own, bytes that are not UTF-8 kept.
#include "CaseFold.h"
#include "inet/UnicodeTables.h"
#include "inet/Utf8.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <string>

using Skiffline::foldCase;

TEST(CaseFold, FoldsEachCharacterAndKeepsBytesThatAreNotUtf8)
{
    const struct {
        std::string text;
        std::string folded;
    } cases[] = {
        {"README.Txt", "readme.txt"},
        {"\u00DCBER \u00FCber", "\u00FCber \u00FCber"},                   // Ü, ü
        {"Read.Me\u00DC.TXT", "read.me\u00FC.txt"},                      // ASCII, then not
        {"\u1E9E\u00DF", "\u00DF\u00DF"},                                // ẞ, ß: one letter each
        {"\u212A\u2126", "k\u03C9"},                                     // Kelvin, Ohm signs
        {"\u03A3\u03C2\u03C3", "\u03C3\u03C3\u03C3"},                    // Σ, ς, σ
        {"\U00010400", "\U00010428"},                                    // Deseret, four bytes
        {"CAF\xC9 caf\xE9", "caf\xC9 caf\xE9"},                          // Latin-1 bytes
        {"A\xC3", "a\xC3"},                                              // cut-off sequence
        {"\xC0\xAF\xED\xA0\x80Z", "\xC0\xAF\xED\xA0\x80z"},              // overlong, surrogate
        {std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldCase(c.text), c.folded) << c.text;
}

// The library's tables are made from Unicode's data files; ICU (of the same Unicode version on
// this system) is the reference that they must agree with for every code point.
TEST(CaseFold, EveryCodePointFoldsAndIsClassedAsIcuSays)
{
    int folds = 0, formats = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto icuFold = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c),
                                                              U_FOLD_CASE_DEFAULT));
        ASSERT_EQ(Skiffline::inet::unicode::simpleFold(c), icuFold) << "U+" << std::hex << static_cast<std::uint32_t>(c);
        const bool icuFormat = u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
        ASSERT_EQ(Skiffline::inet::unicode::isFormatCharacter(c), icuFormat) << "U+" << std::hex << static_cast<std::uint32_t>(c);
        folds += icuFold != c;
        formats += icuFormat;
        if (c >= 0xD800 && c <= 0xDFFF)
            continue; // no UTF-8 for a surrogate
        std::string encoded;
        Skiffline::inet::utf8::append(encoded, c);
        std::size_t length = 0;
        ASSERT_EQ(Skiffline::inet::utf8::decode(encoded, length), c) << "U+" << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(length, encoded.size());
    }
    // The tables are not empty by mistake: Unicode 15 folds over 1,400 characters.
    EXPECT_GT(folds, 1400);
    EXPECT_GT(formats, 150);
}
