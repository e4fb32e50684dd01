/*
 * Both lookups binary-search a table for the last entry that starts at or before the character,
 * then check that this entry covers it, so the tables must be sorted by first and free of
 * overlaps.
 */
#include "UnicodeTables.h"

#include "UnicodeTables.inc"

#include <algorithm>
#include <iterator>

namespace Skiffline::inet::unicode {

char32_t simpleFold(char32_t c) noexcept
{
    using tables::kFoldRuns;
    // The last run that starts at or before c.
    const auto* run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                                       [](char32_t value, const tables::FoldRun& r) {
                                           return value < r.first;
                                       });
    // c lies before the first run, and there is no run to step back to.
    if (run == std::begin(kFoldRuns))
        return c;
    --run;
    // In a run of stride 2 only every second character from first on folds; those between give
    // themselves.
    if (c > run->last || (c - run->first) % run->stride != 0)
        return c;
    return static_cast<char32_t>(static_cast<int>(c) + run->delta);
}

bool isFormatCharacter(char32_t c) noexcept
{
    using tables::kFormatRanges;
    const auto* range = std::upper_bound(std::begin(kFormatRanges), std::end(kFormatRanges), c,
                                         [](char32_t value, const tables::Range& r) {
                                             return value < r.first;
                                         });
    // The begin test must come first: std::prev of begin would leave the table.
    return range != std::begin(kFormatRanges) && c <= std::prev(range)->last;
}

} // namespace Skiffline::inet::unicode
