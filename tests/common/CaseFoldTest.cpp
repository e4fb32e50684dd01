// Case folding of names: each character folded on its own, bytes that are not UTF-8 kept.
#include "CaseFold.h"

#include <gtest/gtest.h>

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
