// The text form of the times of an FTP listing entry.
#pragma once

#include "inet/InternetApi.h"

#include <cstdint>
#include <locale.h>
#include <string>

namespace Skiffline {

// Which time of a listing entry fFileTimeToText shows.
inline constexpr std::int16_t kTimeCreated = 1;
inline constexpr std::int16_t kTimeLastAccessed = 2;
inline constexpr std::int16_t kTimeLastWritten = 3;

// The creation (1), last-access (2) or last-write (3) time of record as the short date of the
// locale that LC_TIME (or LC_ALL, LANG) names in the environment, a space, and that locale's
// time with seconds; the C locale's forms when the locale named is not installed. The time is
// shown as the listing gave it, without a time-zone conversion. Empty for a time of 0, another
// which, or a time that cannot be formatted. Leaves the process's locale alone; raises nothing.
std::string fFileTimeToText(const inet::FindData& record, std::int16_t which);

// A time in 100-nanosecond ticks since 1601-01-01 (0 for none) in the same form.
std::string fFileTimeToText(std::uint64_t ticks);

} // namespace Skiffline
