#include "ListingParser.h"

#include "../AsciiText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>

namespace Skiffline::inet {

namespace {

constexpr std::uint32_t kReadOnly = 1;
constexpr std::uint32_t kDirectory = 16;
constexpr std::uint32_t kNormal = 128;
// Seconds from 1601-01-01 (the FileTime epoch) to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10'000'000;

struct CivilTime {
    int year = 0;
    unsigned month = 0; // 1-12
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    std::uint32_t fractionTicks = 0; // below one second
};

// Seconds since 1970 of a calendar time, or nothing for an impossible date.
std::optional<std::int64_t> toUnixSeconds(const CivilTime& t)
{
    using namespace std::chrono;
    const year_month_day date{year{t.year}, month{t.month}, day{t.day}};
    if (!date.ok() || t.hour > 23 || t.minute > 59 || t.second > 60)
        return std::nullopt;
    const auto days = sys_days{date}.time_since_epoch().count();
    return std::int64_t{days} * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::optional<FileTime> toFileTime(const CivilTime& t)
{
    // A FileTime's ticks count in 64 bits: it ends in the year 30828.
    constexpr std::int64_t kLastSecond =
        std::numeric_limits<std::int64_t>::max() / kTicksPerSecond - kEpochDifference - 1;
    const auto seconds = toUnixSeconds(t);
    if (!seconds || *seconds < -kEpochDifference || *seconds > kLastSecond)
        return std::nullopt;
    const auto ticks = static_cast<std::uint64_t>((*seconds + kEpochDifference) * kTicksPerSecond +
                                                  t.fractionTicks);
    return FileTime{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

template <class T>
bool parseNumber(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool isDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A name the layer can hand on: it fits FindData and names one entry of this directory.
bool acceptableName(std::string_view name)
{
    if (name.empty() || name.size() >= sizeof(FindData::fileName))
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

std::optional<FindData> entry(std::string_view name, std::uint32_t attributes, std::uint64_t size,
                              FileTime written)
{
    if (!acceptableName(name))
        return std::nullopt;
    // "." and ".." are the listed folder and its parent: a file of either name is no file in it.
    if (!(attributes & kDirectory) && (name == "." || name == ".."))
        return std::nullopt;
    FindData data;
    data.attributes = attributes;
    data.sizeHigh = static_cast<std::uint32_t>(size >> 32);
    data.sizeLow = static_cast<std::uint32_t>(size);
    data.lastWriteTime = written;
    std::memcpy(data.fileName, name.data(), name.size());
    data.fileName[name.size()] = '\0';
    return data;
}

// Splits off the next run of non-blank characters; rest is what follows it.
std::string_view nextToken(std::string_view& rest)
{
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const auto end = std::min(rest.find(' '), rest.size());
    const auto token = rest.substr(0, end);
    rest.remove_prefix(end);
    return token;
}

// The digits after the decimal point of a time's seconds into t's ticks; false when they are
// no digits. Digits beyond the tick (a tenth of a microsecond) are dropped.
bool fractionTicks(std::string_view fraction, CivilTime& t)
{
    if (!isDigits(fraction))
        return false;
    std::uint32_t ticks = 0;
    std::uint32_t scale = 1'000'000; // the first digit is tenths: 10^6 ticks
    for (std::size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10)
        ticks += static_cast<std::uint32_t>(fraction[i] - '0') * scale;
    t.fractionTicks = ticks;
    return true;
}

// An MLSD time: YYYYMMDDHHMMSS with optional .fraction.
std::optional<FileTime> mlsdTime(std::string_view text)
{
    if (text.size() < 14 || !isDigits(text.substr(0, 14)))
        return std::nullopt;
    CivilTime t;
    unsigned year = 0;
    parseNumber(text.substr(0, 4), year);
    t.year = static_cast<int>(year);
    parseNumber(text.substr(4, 2), t.month);
    parseNumber(text.substr(6, 2), t.day);
    parseNumber(text.substr(8, 2), t.hour);
    parseNumber(text.substr(10, 2), t.minute);
    parseNumber(text.substr(12, 2), t.second);
    if (text.size() > 14 && (text[14] != '.' || !fractionTicks(text.substr(15), t)))
        return std::nullopt;
    return toFileTime(t);
}

int monthNumber(std::string_view text)
{
    static constexpr std::array<const char*, 12> names{"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return 0;
    const auto name = ascii::lower(text);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name == names[i])
            return static_cast<int>(i) + 1;
    return 0;
}

// "HH:MM" into hour and minute.
bool clockTime(std::string_view text, unsigned& hour, unsigned& minute)
{
    const auto colon = text.find(':');
    return colon != std::string_view::npos && parseNumber(text.substr(0, colon), hour) &&
           parseNumber(text.substr(colon + 1), minute) && hour < 24 && minute < 60;
}

// The entry of a Unix line from what follows its date: " name", or " name -> target" for a
// symbolic link.
std::optional<FindData> unixName(std::string_view mode, std::uint64_t size, const CivilTime& t,
                                 std::string_view rest)
{
    const auto written = toFileTime(t);
    if (!written || rest.size() < 2 || rest[0] != ' ')
        return std::nullopt;

    std::string_view name = rest.substr(1);
    if (mode[0] == 'l') {
        const auto arrow = name.find(" -> ");
        if (arrow != std::string_view::npos)
            name = name.substr(0, arrow);
    }
    const bool folder = mode[0] == 'd' || mode[0] == 'D';
    const bool readOnly = mode[2] != 'w';
    return entry(name, (folder ? kDirectory : kNormal) | (readOnly ? kReadOnly : 0), size,
                 *written);
}

// The date and name of a Unix line from its size on: "4096 Dec 31 10:15 name" with month
// already read from "Dec", rest holding what follows it.
std::optional<FindData> unixEntry(std::string_view mode, std::string_view sizeText, int month,
                                  std::string_view rest, std::int64_t now)
{
    std::uint64_t size = 0;
    if (!parseNumber(sizeText, size))
        return std::nullopt;

    CivilTime t;
    t.month = static_cast<unsigned>(month);
    if (!parseNumber(nextToken(rest), t.day))
        return std::nullopt;
    const auto yearOrTime = nextToken(rest);
    if (yearOrTime.find(':') != std::string_view::npos) {
        if (!clockTime(yearOrTime, t.hour, t.minute))
            return std::nullopt;
        // Without a year the date lies in the last twelve months. A day of slack keeps a file
        // written "today" in a zone ahead of ours in this year.
        using namespace std::chrono;
        const auto today = year_month_day{floor<days>(sys_seconds{seconds{now}})};
        t.year = static_cast<int>(today.year());
        const auto stamp = toUnixSeconds(t);
        if (stamp && *stamp > now + 86400)
            --t.year;
    } else {
        unsigned year = 0;
        if (!parseNumber(yearOrTime, year))
            return std::nullopt;
        t.year = static_cast<int>(year);
    }
    return unixName(mode, size, t, rest);
}

// "2020-12-31" into t's date.
bool isoDate(std::string_view text, CivilTime& t)
{
    unsigned year = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !parseNumber(text.substr(0, 4), year) || !parseNumber(text.substr(5, 2), t.month) ||
        !parseNumber(text.substr(8, 2), t.day))
        return false;
    t.year = static_cast<int>(year);
    return true;
}

// "10:15", or with seconds "10:15:00" and their fraction "10:15:00.123456789", into t's time.
bool isoClock(std::string_view text, CivilTime& t)
{
    if (text.size() < 5 || text[2] != ':' || !parseNumber(text.substr(0, 2), t.hour) ||
        !parseNumber(text.substr(3, 2), t.minute))
        return false;
    if (text.size() == 5)
        return true;
    if (text.size() < 8 || text[5] != ':' || !parseNumber(text.substr(6, 2), t.second))
        return false;
    return text.size() == 8 || (text[8] == '.' && fractionTicks(text.substr(9), t));
}

// A zone as "ls --full-time" writes it: "+0000", "-0530".
bool isZone(std::string_view text)
{
    return text.size() == 5 && (text[0] == '+' || text[0] == '-') && isDigits(text.substr(1));
}

// The date and name of a Unix line in the ISO forms of GNU ls from its size on:
// "4096 2020-12-31 10:15 name" (--time-style=long-iso) or
// "4096 2020-12-31 10:15:00.000000000 +0000 name" (--full-time), with date holding
// "2020-12-31" and rest what follows it. The zone, like any listed time's, is not applied.
std::optional<FindData> isoEntry(std::string_view mode, std::string_view sizeText,
                                 std::string_view date, std::string_view rest)
{
    std::uint64_t size = 0;
    CivilTime t;
    if (!parseNumber(sizeText, size) || !isoDate(date, t))
        return std::nullopt;
    const auto clock = nextToken(rest);
    if (!isoClock(clock, t))
        return std::nullopt;
    if (clock.size() > 5) {
        auto afterZone = rest;
        if (isZone(nextToken(afterZone)))
            rest = afterZone;
    }
    return unixName(mode, size, t, rest);
}

// The "total 24" (or "total 24K") line that "ls -l" puts before the entries.
bool isTotalLine(std::string_view line)
{
    if (nextToken(line) != "total")
        return false;
    const auto blocks = nextToken(line);
    return !blocks.empty() && blocks[0] >= '0' && blocks[0] <= '9' && nextToken(line).empty();
}

} // namespace

std::vector<FindData> ListingParser::parse(std::string_view listing, bool mlsd,
                                           std::size_t* skipped) const
{
    std::vector<FindData> entries;
    const std::size_t unread =
        parseEach(listing, mlsd, [&](const FindData& entry) { entries.push_back(entry); });
    if (skipped)
        *skipped = unread;
    return entries;
}

ListedEntries ListingParser::parseListed(std::string_view listing, bool mlsd,
                                                    std::size_t* skipped) const
{
    ListedEntries entries;
    const std::size_t unread = parseEach(
        listing, mlsd, [&](const FindData& entry) { entries.push_back(ListedEntry::of(entry)); });
    if (skipped)
        *skipped = unread;
    return entries;
}

std::size_t ListingParser::parseEach(std::string_view listing, bool mlsd,
                                     const std::function<void(const FindData&)>& take) const
{
    std::size_t unread = 0;
    while (!listing.empty()) {
        const auto end = std::min(listing.find('\n'), listing.size());
        auto line = listing.substr(0, end);
        listing.remove_prefix(std::min(end + 1, listing.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        auto parsed = line.size() > kMaxLineLength ? std::nullopt
                      : mlsd                       ? parseMlsdLine(line)
                                                   : parseListLine(line);
        if (parsed)
            take(*parsed);
        else if (!isTotalLine(line))
            ++unread;
    }
    return unread;
}

std::optional<FindData> ListingParser::parseMlsdLine(std::string_view line) const
{
    const auto space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    auto facts = line.substr(0, space);
    std::string_view name = line.substr(space + 1);

    std::string type;
    std::optional<std::uint64_t> size;
    std::optional<FileTime> modify;
    std::optional<FileTime> create;
    std::optional<std::string> perm;
    std::optional<unsigned> unixMode;
    while (!facts.empty()) {
        const auto end = std::min(facts.find(';'), facts.size());
        const auto fact = facts.substr(0, end);
        facts.remove_prefix(std::min(end + 1, facts.size()));
        const auto equals = fact.find('=');
        if (equals == std::string_view::npos)
            continue;
        const auto key = ascii::lower(fact.substr(0, equals));
        const auto value = fact.substr(equals + 1);
        if (key == "type") {
            type = ascii::lower(value);
        } else if (key == "size" || key == "sizd") {
            std::uint64_t n = 0;
            if (parseNumber(value, n))
                size = n;
        } else if (key == "modify") {
            modify = mlsdTime(value);
        } else if (key == "create") {
            create = mlsdTime(value);
        } else if (key == "perm") {
            perm = ascii::lower(value);
        } else if (key == "unix.mode") {
            // Octal, by some servers written with a "0o" prefix.
            auto digits = value;
            if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'o' || digits[1] == 'O'))
                digits.remove_prefix(2);
            unsigned mode = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), mode, 8);
            if (error == std::errc() && end == digits.data() + digits.size())
                unixMode = mode;
        }
    }
    if (type.empty())
        return std::nullopt;

    // The entries for the listed directory itself and its parent carry a path as their name.
    if (type == "cdir")
        name = ".";
    else if (type == "pdir")
        name = "..";
    const bool folder = type == "dir" || type == "cdir" || type == "pdir";

    bool readOnly = false;
    if (unixMode)
        readOnly = (*unixMode & 0200) == 0;
    else if (perm)
        readOnly = perm->find(folder ? 'c' : 'w') == std::string::npos;

    auto data = entry(name, (folder ? kDirectory : kNormal) | (readOnly ? kReadOnly : 0),
                      size.value_or(0), modify.value_or(FileTime{}));
    if (data && create)
        data->creationTime = *create;
    return data;
}

std::optional<FindData> ListingParser::parseListLine(std::string_view line) const
{
    if (!line.empty() && line[0] >= '0' && line[0] <= '9')
        return parseDosLine(line);
    return parseUnixLine(line);
}

// "drwxr-xr-x  2 owner group  4096 Dec 31 10:15 name", "... Dec 31  2020 name" or
// "... 2020-12-31 10:15 name"; the owner and group columns vary between servers, and may be
// named like a month or a date, so the date is the first month name or ISO date after a
// number that a time (and for a month a day, and a year or time) follow.
std::optional<FindData> ListingParser::parseUnixLine(std::string_view line) const
{
    std::string_view rest = line;
    const auto mode = nextToken(rest);
    if (mode.size() < 10 || std::string_view("-dlbcpsD").find(mode[0]) == std::string_view::npos)
        return std::nullopt;

    std::string_view previous;
    for (std::string_view token; !(token = nextToken(rest)).empty(); previous = token) {
        if (!isDigits(previous))
            continue;
        if (const int month = monthNumber(token)) {
            if (auto parsed = unixEntry(mode, previous, month, rest, m_now))
                return parsed;
        } else if (auto parsed = isoEntry(mode, previous, token, rest)) {
            return parsed;
        }
    }
    return std::nullopt;
}

// "12-31-20  10:15AM       <DIR>          name" or "... 10:15AM  1234 name".
std::optional<FindData> ListingParser::parseDosLine(std::string_view line) const
{
    std::string_view rest = line;
    const auto date = nextToken(rest);
    const auto clock = nextToken(rest);
    const auto sizeOrDir = nextToken(rest);
    if (date.size() != 8 && date.size() != 10)
        return std::nullopt;
    if (date[2] != '-' && date[2] != '/')
        return std::nullopt;

    CivilTime t;
    unsigned year = 0;
    if (!parseNumber(date.substr(0, 2), t.month) || !parseNumber(date.substr(3, 2), t.day) ||
        date[5] != date[2] || !parseNumber(date.substr(6), year))
        return std::nullopt;
    if (date.size() == 8)
        year += year < 70 ? 2000 : 1900;
    t.year = static_cast<int>(year);

    std::string_view hhmm = clock;
    std::string suffix;
    if (clock.size() > 2 && (clock.back() == 'M' || clock.back() == 'm')) {
        suffix = ascii::lower(clock.substr(clock.size() - 2));
        hhmm = clock.substr(0, clock.size() - 2);
    }
    if (!clockTime(hhmm, t.hour, t.minute))
        return std::nullopt;
    if (!suffix.empty()) {
        if ((suffix != "am" && suffix != "pm") || t.hour < 1 || t.hour > 12)
            return std::nullopt;
        t.hour = t.hour % 12 + (suffix == "pm" ? 12 : 0);
    }
    const auto written = toFileTime(t);
    if (!written)
        return std::nullopt;

    const bool folder = ascii::lower(sizeOrDir) == "<dir>";
    std::uint64_t size = 0;
    if (!folder && !parseNumber(sizeOrDir, size))
        return std::nullopt;
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    return entry(rest.substr(start), folder ? kDirectory : kNormal, size, *written);
}

} // namespace Skiffline::inet
