// The factors that FileProgress reports: the percentage of a transfer done. The HTTP and FTP
// classes both round with roundedFactor, so that one size gives the same factors in each.
#pragma once

#include <cstdint>

namespace Skiffline {

// total / length × 100, not rounded, and never above 100. length must be above 0.
float exactFactor(std::int64_t total, std::int64_t length);

// total / length × 100 rounded to two decimal places, a half away from zero (4,096 of 131,072
// bytes, 3.125 %, gives 3.13), and never above 100. length must be above 0.
float roundedFactor(std::int64_t total, std::int64_t length);

// For a body of unknown length: 100 × total / (total + 1 MiB), rounded to two decimal places
// and never above 99, so that it grows with the bytes received and claims 100 only when the
// caller reports the end itself (50 after 1 MiB, 90.91 after 10 MiB).
float estimatedFactor(std::int64_t total);

} // namespace Skiffline
