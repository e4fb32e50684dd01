// The progress factors of the transfers.
#include "TransferProgress.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace Skiffline;

TEST(TransferProgress, KnownLengthsGiveTheirPercentage)
{
    EXPECT_FLOAT_EQ(exactFactor(4096, 10000), 40.96f);
    EXPECT_FLOAT_EQ(exactFactor(1, 3), 33.333333f);
    EXPECT_FLOAT_EQ(roundedFactor(1, 3), 33.33f);
    EXPECT_EQ(roundedFactor(4096, 131072), 3.13f); // 3.125: a half goes away from zero
    EXPECT_FLOAT_EQ(roundedFactor(10000, 10000), 100.0f);
    // 200 MB: the first chunk rounds to zero.
    EXPECT_EQ(roundedFactor(4096, 200'000'000), 0.0f);
    // Beyond 32 bits.
    EXPECT_FLOAT_EQ(roundedFactor(std::int64_t{3} << 31, std::int64_t{6} << 31), 50.0f);
    // More than the length announced is all of it, never more.
    EXPECT_EQ(exactFactor(15, 5), 100.0f);
    EXPECT_EQ(roundedFactor(15, 5), 100.0f);
}

TEST(TransferProgress, UnknownLengthsGrowButNeverClaimTheEnd)
{
    EXPECT_EQ(estimatedFactor(0), 0.0f);
    EXPECT_FLOAT_EQ(estimatedFactor(1024 * 1024), 50.0f);
    float previous = 0;
    for (std::int64_t total = 4096; total < (std::int64_t{1} << 45); total *= 4) {
        const float factor = estimatedFactor(total);
        EXPECT_GE(factor, previous) << total;
        EXPECT_LE(factor, 99.0f) << total;
        previous = factor;
    }
}
