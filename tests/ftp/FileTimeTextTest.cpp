// The text form of listing times.
#include "ftp/FileTimeText.h"

#include "../support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using SkifflineTest::ScopedEnv;

namespace {

using Skiffline::fFileTimeToText;
using Skiffline::inet::FileTime;
using Skiffline::inet::FindData;

// The file time of a number of seconds after 1970-01-01 UTC.
FileTime fileTime(std::uint64_t unixSeconds, std::uint64_t extraTicks = 0)
{
    const std::uint64_t ticks = (unixSeconds + 11'644'473'600ull) * 10'000'000ull + extraTicks;
    return {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

TEST(FileTimeText, ShowsTheLocalesShortDateAndTimeWithSeconds)
{
    const ScopedEnv locale("LC_ALL", "C");
    FindData record;
    record.creationTime = fileTime(1709647629);          // 2024-03-05 14:07:09 UTC
    record.lastAccessTime = fileTime(0, 1);              // one tick after 1970 begins
    record.lastWriteTime = fileTime(4102444799, 9999999); // 2099-12-31 23:59:59.9999999
    EXPECT_EQ(fFileTimeToText(record, 1), "03/05/24 14:07:09");
    EXPECT_EQ(fFileTimeToText(record, 2), "01/01/70 00:00:00");
    EXPECT_EQ(fFileTimeToText(record, 3), "12/31/99 23:59:59");
}

TEST(FileTimeText, EmptyForNoTimeAnotherWhichOrATimeBeyondTheRange)
{
    const ScopedEnv locale("LC_ALL", "C");
    FindData record;
    record.creationTime = {0, 0};
    record.lastAccessTime = {0, 0x80000000u};
    record.lastWriteTime = {1, 0}; // 1601-01-01, the first time there is
    EXPECT_EQ(fFileTimeToText(record, 1), "");
    EXPECT_EQ(fFileTimeToText(record, 2), "");
    EXPECT_EQ(fFileTimeToText(record, 3), "01/01/01 00:00:00");
    for (const std::int16_t which : {0, 4, -1})
        EXPECT_EQ(fFileTimeToText(record, which), "") << which;
}

TEST(FileTimeText, FollowsTheEnvironmentWithoutTouchingTheProcessLocale)
{
    FindData record;
    record.lastWriteTime = fileTime(1709647629);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    {
        const ScopedEnv locale("LC_ALL", "no_SUCH.locale");
        EXPECT_EQ(fFileTimeToText(record, 3), ""); // a locale that cannot be made
    }
    {
        const ScopedEnv locale("LC_ALL", "C.UTF-8");
        EXPECT_EQ(fFileTimeToText(record, 3), "03/05/24 14:07:09");
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

} // namespace
