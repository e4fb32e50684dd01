// The text form of listing times.
#include "FileTimeText.h"

#include "../support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

using SkifflineTest::ScopedEnv;

namespace {

using Skiffline::fFileTimeToText;
using Skiffline::inet::FileTime;
using Skiffline::inet::FindData;

// The file time of a number of seconds after 1970-01-01 UTC.
FileTime fileTime(std::uint64_t unixSeconds, std::uint64_t extraTicks = 0)
{
    // FILETIME counts 100-nanosecond ticks from 1601-01-01, so the 11,644,473,600 seconds up to
    // 1970 are added before scaling by ten million. Second 0 of 1970 becomes
    // 116,444,736,000,000,000 ticks.
    const std::uint64_t ticks = (unixSeconds + 11'644'473'600ull) * 10'000'000ull + extraTicks;
    // The low half comes first: the cast drops the upper 32 bits, which the shift then supplies.
    return {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

TEST(FileTimeText, ShowsTheLocalesShortDateAndTimeWithSeconds)
{
    const ScopedEnv locale("LC_ALL", "C");
    FindData record;
    record.creationTime = fileTime(1709647629);          // 2024-03-05 14:07:09 UTC
    record.lastAccessTime = fileTime(0, 1);              // one tick after 1970 begins
    // One tick short of the next second: rounding up instead of cutting off would show 01/01/00
    // 00:00:00.
    record.lastWriteTime = fileTime(4102444799, 9999999); // 2099-12-31 23:59:59.9999999
    // The second argument picks the field: 1 creation, 2 last access, 3 last write. The expected
    // texts are in UTC.
    EXPECT_EQ(fFileTimeToText(record, 1), "03/05/24 14:07:09");
    EXPECT_EQ(fFileTimeToText(record, 2), "01/01/70 00:00:00");
    EXPECT_EQ(fFileTimeToText(record, 3), "12/31/99 23:59:59");
}

TEST(FileTimeText, EmptyForNoTimeAnotherWhichOrATimeBeyondTheRange)
{
    const ScopedEnv locale("LC_ALL", "C");
    FindData record;
    record.creationTime = {0, 0};
    // The top bit alone makes 2^63 ticks, one more than a signed 64-bit count can hold.
    record.lastAccessTime = {0, 0x80000000u};
    record.lastWriteTime = {1, 0}; // 1601-01-01, the first time there is
    EXPECT_EQ(fFileTimeToText(record, 1), "");
    EXPECT_EQ(fFileTimeToText(record, 2), "");
    EXPECT_EQ(fFileTimeToText(record, 3), "01/01/01 00:00:00");
    // The last write time still holds a valid value here, so a selector wrongly treated as 3 would
    // give text and fail.
    for (const std::int16_t which : {0, 4, -1})
        EXPECT_EQ(fFileTimeToText(record, which), "") << which;
}

// A locale the environment names but the system lacks gives the C locale's forms, as the C
// library's own set-up does; the process's locale is never touched.
TEST(FileTimeText, FollowsTheEnvironmentWithoutTouchingTheProcessLocale)
{
    // LC_ALL outranks LC_TIME, which outranks LANG. In the third row the unknown LC_TIME therefore
    // wins over a valid LANG.
    const struct {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
    } settings[] = {
        {"C.UTF-8", nullptr, nullptr},
        {"no_SUCH.locale", nullptr, nullptr},
        {nullptr, "no_SUCH.locale", "C"},
        {nullptr, nullptr, "no_SUCH.locale"},
    };
    FindData record;
    record.lastWriteTime = fileTime(1709647629);
    // A null locale only queries. The result is copied because later setlocale calls may overwrite
    // the returned string.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const auto& setting : settings) {
        const auto value = [](const char* text) {
            return text ? std::optional<std::string>(text) : std::nullopt;
        };
        const ScopedEnv lcAll("LC_ALL", value(setting.lcAll));
        const ScopedEnv lcTime("LC_TIME", value(setting.lcTime));
        const ScopedEnv lang("LANG", value(setting.lang));
        EXPECT_EQ(fFileTimeToText(record, 3), "03/05/24 14:07:09")
            << (setting.lcAll ? setting.lcAll : "-") << " " << (setting.lcTime ? setting.lcTime : "-")
            << " " << (setting.lang ? setting.lang : "-");
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

} // namespace
