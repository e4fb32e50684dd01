#include "TransferProgress.h"

#include <algorithm>
#include <cmath>

namespace Skiffline {

namespace {
constexpr double kEstimateScale = 1024.0 * 1024.0;
constexpr double kEstimateCeiling = 99.0;
constexpr double kWhole = 100.0;

// Halves away from zero, the way a percentage is rounded by hand (3.125 gives 3.13); std::round
// also does not depend on the thread's floating-point rounding mode, which a client may change.
float roundToHundredths(double percent)
{
    return static_cast<float>(std::round(percent * 100.0) / 100.0);
}

// total / length × 100, never above 100: more bytes than a length announced are still all.
double percentOf(std::int64_t total, std::int64_t length)
{
    return std::min(static_cast<double>(total) / static_cast<double>(length) * 100.0, kWhole);
}
} // namespace

float exactFactor(std::int64_t total, std::int64_t length)
{
    return static_cast<float>(percentOf(total, length));
}

float roundedFactor(std::int64_t total, std::int64_t length)
{
    return roundToHundredths(percentOf(total, length));
}

float estimatedFactor(std::int64_t total)
{
    const double received = static_cast<double>(std::max<std::int64_t>(total, 0));
    return roundToHundredths(std::min(100.0 * received / (received + kEstimateScale),
                                      kEstimateCeiling));
}

} // namespace Skiffline
