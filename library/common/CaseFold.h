// Names compared without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace Skiffline {

// text (UTF-8) with Unicode's simple case folding applied to each character, so that two names
// that differ only in letter case, in any script, give the same text: "Über.TXT" and "über.txt"
// both give "über.txt". Folding keeps each character one character (the German sharp s stays
// itself). Bytes that are not UTF-8 are kept as they are.
std::string foldCase(std::string_view text);

} // namespace Skiffline
