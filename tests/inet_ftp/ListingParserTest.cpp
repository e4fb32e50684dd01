// Listing lines as servers send them, and what each must become.
#include "inet/ftp/FtpReplyLog.h"
#include "inet/files/ListingParser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace Skiffline::inet;

namespace {

// 2026-12-22 12:00:00 UTC, the "now" that places dates written without a year.
constexpr std::int64_t kNow = 1797940800;

std::uint64_t ticks(const FileTime& t)
{
    return (std::uint64_t{t.high} << 32) | t.low;
}

// FileTime ticks of a UTC calendar time.
std::uint64_t ticksOf(int y, unsigned m, unsigned d, unsigned hh = 0, unsigned mm = 0,
                      unsigned ss = 0)
{
    using namespace std::chrono;
    const auto days = sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
    const std::int64_t seconds = std::int64_t{days} * 86400 + hh * 3600 + mm * 60 + ss;
    return static_cast<std::uint64_t>(seconds + 11644473600) * 10'000'000;
}

struct Case {
    const char* line;
    bool mlsd;
    const char* name;    // nullptr: the line must be skipped
    std::uint32_t attributes;
    std::uint64_t size;
    std::uint64_t written; // FileTime ticks
};

// A case by its form and its line, as its test is named.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << (c.mlsd ? "MLSD \"" : "LIST \"") << c.line << '"';
}

class ListingLine : public ::testing::TestWithParam<Case> {};

TEST_P(ListingLine, BecomesTheEntryItDescribes)
{
    const auto& c = GetParam();
    const ListingParser parser(kNow);
    const auto entry = c.mlsd ? parser.parseMlsdLine(c.line) : parser.parseListLine(c.line);
    if (!c.name) {
        EXPECT_FALSE(entry.has_value()) << entry->fileName;
        return;
    }
    ASSERT_TRUE(entry.has_value());
    EXPECT_STREQ(entry->fileName, c.name);
    EXPECT_EQ(entry->attributes, c.attributes);
    EXPECT_EQ((std::uint64_t{entry->sizeHigh} << 32) | entry->sizeLow, c.size);
    EXPECT_EQ(ticks(entry->lastWriteTime), c.written);
}

const Case kCases[] = {
    // Unix form with a time (this year, or last year when the date would lie ahead).
    {"-rw-r--r--    1 0        0           10000 Dec 22 01:58 ten000.bin", false, "ten000.bin",
     128, 10000, ticksOf(2026, 12, 22, 1, 58)},
    {"-rw-r--r--    1 ftp      ftp            12 Dec 24 10:00 later.txt", false, "later.txt", 128,
     12, ticksOf(2025, 12, 24, 10, 0)},
    {"-rw-r--r--    1 ftp      ftp            12 Mar 01 00:00 march.txt", false, "march.txt", 128,
     12, ticksOf(2026, 3, 1)},
    // Unix form with a year, a folder, a read-only file, spaces, a symbolic link.
    {"drwxr-xr-x    2 0        0            4096 Jan 02  2020 folder", false, "folder", 16, 4096,
     ticksOf(2020, 1, 2)},
    {"-r--r--r--    1 owner    group          10 Jul  4  1999 readonly.txt", false,
     "readonly.txt", 129, 10, ticksOf(1999, 7, 4)},
    {"dr-xr-xr-x    2 owner    group        4096 Jul  4  1999 locked", false, "locked", 17, 4096,
     ticksOf(1999, 7, 4)},
    {"-rw-r--r--    1 0        0              19 Dec 22 01:58 name with spaces.txt", false,
     "name with spaces.txt", 128, 19, ticksOf(2026, 12, 22, 1, 58)},
    {"lrwxrwxrwx    1 0        0               7 Dec 01 09:30 link -> target", false, "link", 128,
     7, ticksOf(2026, 12, 1, 9, 30)},
    {"-rw-r--r--    1 owner    group 3221225472 Feb 29  2024 big.iso", false, "big.iso", 128,
     3221225472ull, ticksOf(2024, 2, 29)},
    // The largest size 64 bits hold; one more is no size, and the line no entry.
    {"-rw-r--r-- 1 u g 18446744073709551615 Mar 01  2020 largest", false, "largest", 128,
     18446744073709551615ull, ticksOf(2020, 3, 1)},
    {"-rw-r--r-- 1 u g 18446744073709551616 Mar 01  2020 toolarge", false, nullptr, 0, 0, 0},
    // No group column, and a size in a server that pads with a single space.
    {"-rw-r--r-- 1 owner 5 Nov 11  2011 nogroup", false, "nogroup", 128, 5, ticksOf(2011, 11, 11)},
    // An owner or group named like a month after a number is no date.
    {"-rw-r--r--    1 jan      users          42 Mar 01  2020 owner.txt", false, "owner.txt", 128,
     42, ticksOf(2020, 3, 1)},
    {"-rw-r--r--    1 1000     dec            42 Mar 01 10:00 group.txt", false, "group.txt", 128,
     42, ticksOf(2026, 3, 1, 10, 0)},
    {"drwxr-xr-x    2 0        0            4096 Dec 22 01:58 .", false, ".", 16, 4096,
     ticksOf(2026, 12, 22, 1, 58)},
    // The ISO dates of GNU ls: --time-style=long-iso, and --full-time with seconds, their
    // fraction and a zone, which is not applied. An owner named like a date is no date.
    {"-rw-r--r-- 1 u g 10 2024-03-01 10:00 a", false, "a", 128, 10, ticksOf(2024, 3, 1, 10, 0)},
    {"drwxr-xr-x 2 u g 4096 2024-03-01 10:00:05.123456789 +0100 full time", false, "full time",
     16, 4096, ticksOf(2024, 3, 1, 10, 0, 5) + 1234567},
    {"-r--r--r-- 1 u g 10 2024-03-01 10:00:05 -0530 seconds", false, "seconds", 129, 10,
     ticksOf(2024, 3, 1, 10, 0, 5)},
    {"lrwxrwxrwx 1 u g 7 2024-03-01 10:00 link -> target", false, "link", 128, 7,
     ticksOf(2024, 3, 1, 10, 0)},
    {"-rw-r--r-- 1 2020-01-01 g 10 2024-03-01 10:00 owner", false, "owner", 128, 10,
     ticksOf(2024, 3, 1, 10, 0)},
    {"-rw-r--r-- 1 u g 10 2024-02-30 10:00 nodate", false, nullptr, 0, 0, 0},
    {"-rw-r--r-- 1 u g 10 2024-03-01 24:00 badclock", false, nullptr, 0, 0, 0},
    {"-rw-r--r-- 1 u g 10 2024-03-01 10:00:05.5x +0000 badfraction", false, nullptr, 0, 0, 0},
    // MS-DOS/IIS form.
    {"12-31-20  10:15AM       <DIR>          Program Files", false, "Program Files", 16, 0,
     ticksOf(2020, 12, 31, 10, 15)},
    {"01-02-99  12:05PM                 1234 old.txt", false, "old.txt", 128, 1234,
     ticksOf(1999, 1, 2, 12, 5)},
    {"07-04-2021  12:30AM          5000000000 huge.bin", false, "huge.bin", 128, 5000000000ull,
     ticksOf(2021, 7, 4, 0, 30)},
    // Lines that are no entry.
    {"total 24", false, nullptr, 0, 0, 0},
    {"", false, nullptr, 0, 0, 0},
    {"-rw-r--r--    1 0        0           10000 Foo 22 01:58 nomonth", false, nullptr, 0, 0, 0},
    {"-rw-r--r--    1 0        0           10000 Feb 30  2020 nodate", false, nullptr, 0, 0, 0},
    {"-rw-r--r--    1 0        0           10000 Dec 22 25:61 badclock", false, nullptr, 0, 0, 0},
    {"-rw-r--r--    1 0        0           10000 Jan 01 32000 pastfiletime", false, nullptr, 0, 0,
     0},
    {"-rw-r--r--    1 0        0           10000 Dec 22 01:58 ", false, nullptr, 0, 0, 0},
    {"-rw-r--r--    1 0        0           10000 Dec 22 01:58 a/../../etc", false, nullptr, 0, 0,
     0},
    {"13-45-20  10:15AM       <DIR>          nomonth", false, nullptr, 0, 0, 0},
    {"12-31-20  13:15PM                 1 badclock", false, nullptr, 0, 0, 0},
    {"12-31-20  10:15XM                 1 badhalf", false, nullptr, 0, 0, 0},
    {"12-31-20  10:15pm                 1 lowerpm", false, "lowerpm", 128, 1,
     ticksOf(2020, 12, 31, 22, 15)},
    {"random junk from a banner", false, nullptr, 0, 0, 0},
    // MLSD facts.
    {"type=file;size=10000;modify=20261222015800;perm=adfrw; ten000.bin", true, "ten000.bin", 128,
     10000, ticksOf(2026, 12, 22, 1, 58)},
    {"type=dir;sizd=4096;modify=20200102030405;perm=flcdmpe; folder", true, "folder", 16, 4096,
     ticksOf(2020, 1, 2, 3, 4, 5)},
    {"type=file;size=10;modify=19990704000000;unix.mode=0444;perm=adfrw; readonly.txt", true,
     "readonly.txt", 129, 10, ticksOf(1999, 7, 4)},
    {"type=file;size=3;unix.mode=0o644;perm=r; python.txt", true, "python.txt", 128, 3, 0},
    {"type=file;size=1;perm=r; noperm.txt", true, "noperm.txt", 129, 1, 0},
    {"Type=File;Size=5;Modify=20201231101500.5; with space.txt", true, "with space.txt", 128, 5,
     ticksOf(2020, 12, 31, 10, 15) + 5'000'000},
    {"type=cdir;modify=20200102030405; /pub/incoming", true, ".", 16, 0, ticksOf(2020, 1, 2, 3, 4, 5)},
    {"type=pdir;modify=20200102030405; /pub", true, "..", 16, 0, ticksOf(2020, 1, 2, 3, 4, 5)},
    {"type=OS.unix=symlink;size=7; link", true, "link", 128, 7, 0},
    // Fact names and the values of type and perm in any letter case.
    {"TYPE=DIR;PERM=FLCDMPE; Upper", true, "Upper", 16, 0, 0},
    {"type=Dir;perm=EL; nocreate", true, "nocreate", 17, 0, 0},
    {"Type=CDIR; /pub", true, ".", 16, 0, 0},
    {"size=5; notype", true, nullptr, 0, 0, 0},
    {"type=file;size=5;", true, nullptr, 0, 0, 0},
    {"type=file;size=5; bad/name", true, nullptr, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Recorded, ListingLine, ::testing::ValuesIn(kCases));

// A date without a year lies in the twelve months up to the parser's clock, with a day of
// slack for a server in a zone ahead: a row each side of that boundary, for two clocks, one
// of them just after a new year.
struct YearlessDate {
    std::int64_t now;
    const char* date; // "Mon dd hh:mm"
    std::uint64_t written;
};

void PrintTo(const YearlessDate& c, std::ostream* out)
{
    *out << '"' << c.date << "\" at " << c.now;
}

class YearlessListingDate : public ::testing::TestWithParam<YearlessDate> {};

TEST_P(YearlessListingDate, FallsInTheYearUpToTheParsersClock)
{
    const auto& c = GetParam();
    const ListingParser parser(c.now);
    const std::string line = std::string("-rw-r--r--    1 0        0               5 ") + c.date +
                             " dated.txt";
    const auto entry = parser.parseListLine(line);
    ASSERT_TRUE(entry.has_value()) << line;
    EXPECT_STREQ(entry->fileName, "dated.txt");
    EXPECT_EQ(ticks(entry->lastWriteTime), c.written);
}

// 2027-01-01 00:30:00 UTC.
constexpr std::int64_t kNewYear = 1798763400;

const YearlessDate kYearlessDates[] = {
    // kNow is 2026-12-22 12:00.
    {kNow, "Dec 21 12:00", ticksOf(2026, 12, 21, 12, 0)}, // yesterday
    {kNow, "Dec 22 23:59", ticksOf(2026, 12, 22, 23, 59)}, // later today
    {kNow, "Dec 23 11:59", ticksOf(2026, 12, 23, 11, 59)}, // tomorrow, within the day of slack
    {kNow, "Dec 23 12:01", ticksOf(2025, 12, 23, 12, 1)}, // tomorrow, past it
    {kNow, "Jan 01 00:00", ticksOf(2026, 1, 1)},
    {kNow, "Dec 31 23:59", ticksOf(2025, 12, 31, 23, 59)},
    // Half an hour into 2027: yesterday is in the year before, tomorrow in this one.
    {kNewYear, "Dec 31 23:00", ticksOf(2026, 12, 31, 23, 0)},
    {kNewYear, "Jan 01 00:00", ticksOf(2027, 1, 1)},
    {kNewYear, "Jan 02 00:29", ticksOf(2027, 1, 2, 0, 29)},
    {kNewYear, "Jan 02 00:31", ticksOf(2026, 1, 2, 0, 31)},
};

INSTANTIATE_TEST_SUITE_P(AroundTheClock, YearlessListingDate, ::testing::ValuesIn(kYearlessDates));

TEST(ListingParser, KeepsTheCreationTimeMlsdGives)
{
    const auto entry = ListingParser(kNow).parseMlsdLine(
        "type=file;size=1;create=20200101000000;modify=20210101000000; f");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(ticks(entry->creationTime), ticksOf(2020, 1, 1));
    EXPECT_EQ(ticks(entry->lastWriteTime), ticksOf(2021, 1, 1));
    EXPECT_EQ(ticks(entry->lastAccessTime), 0u);
}

TEST(ListingParser, ParsesAWholeListingInOrderAndSkipsWhatItCannotRead)
{
    const std::string longName(300, 'n');
    const std::string listing =
        "total 3\r\n"
        "-rw-r--r--    1 0        0               1 Jan 02  2020 first\r\n"
        "garbage\r\n"
        "-rw-r--r--    1 0        0               1 Jan 02  2020 " + longName + "\r\n" +
        "-rw-r--r--    1 0        0               1 Jan 02  2020 " + std::string(9000, 'x') +
        "\n"
        "drwxr-xr-x    2 0        0            4096 Jan 02  2020 second\n"
        "-rw-r--r--    1 0        0               1 Jan 02  2020 no line end";
    std::size_t skipped = 0;
    const auto entries = ListingParser(kNow).parse(listing, false, &skipped);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_STREQ(entries[0].fileName, "first");
    EXPECT_STREQ(entries[1].fileName, "second");
    EXPECT_STREQ(entries[2].fileName, "no line end");
    EXPECT_EQ(skipped, 3u); // the garbage, the long name and the over-long line
}

TEST(ListingParser, CountsTheLinesThatGaveNoEntryButEmptyAndTotalLines)
{
    const struct {
        const char* listing;
        bool mlsd;
        std::size_t entries;
        std::size_t skipped;
    } cases[] = {
        {"", false, 0, 0},
        {"total 0\r\n", false, 0, 0},
        {"\r\ntotal 24K\n\n", false, 0, 0},
        {"total 2\r\n+i8388621.29609,m824255902,r,s1000,\tdata.bin\r\n"
         "+i8388621.44468,m839956783,/,\tfolder\r\n",
         false, 0, 2},
        {"total 1\r\n-rw-r--r-- 1 u g 10 01.03.2024 10:00 dotted\r\n", false, 0, 1},
        {"total: 3\r\n", false, 0, 1},
        {"total 1\r\n-rw-r--r-- 1 u g 10 2024-03-01 10:00 a\r\n", false, 1, 0},
        {"type=file;size=1; a\r\nnot a fact line\r\n", true, 1, 1},
        {"not a fact line\r\n", true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        std::size_t skipped = 99;
        EXPECT_EQ(ListingParser(kNow).parse(c.listing, c.mlsd, &skipped).size(), c.entries);
        EXPECT_EQ(skipped, c.skipped);
    }
}

TEST(FtpReplyLog, GroupsMultiLineRepliesAndBoundsLines)
{
    FtpReplyLog log;
    for (const char* line : {"220 Ready\r\n", "Content-Length: 5\r\n", "211-Features:\r\n",
                             " MLST type*;size*;\r\n", " SIZE\r\n", "211 End\r\n"})
        EXPECT_TRUE(log.addLine(line));
    ASSERT_EQ(log.replies().size(), 2u);
    EXPECT_EQ(log.replies()[0].code, 220u);
    EXPECT_EQ(log.last().code, 211u);
    EXPECT_EQ(log.last().text, "211-Features:\r\n MLST type*;size*;\r\n SIZE\r\n211 End");

    EXPECT_FALSE(log.addLine(std::string(FtpReplyLog::kMaxLineLength + 1, '5')));
    EXPECT_TRUE(log.overflowed());
    log.clear();
    EXPECT_FALSE(log.overflowed());
    EXPECT_EQ(log.last().code, 0u);
}

} // namespace
