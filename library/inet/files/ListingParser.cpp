#include "ListingParser.h"

#include "../AsciiText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>

// The parser reads each line in place: tokens are views of the listing's text, and an entry's
// name is copied once, into the record or the session's entry that keeps it.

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

// The FileTime of seconds since 1970 and ticks below a second; nothing outside its range.
std::optional<FileTime> toFileTime(std::optional<std::int64_t> seconds, std::uint32_t fraction)
{
    // A FileTime's ticks count in 64 bits: it ends in the year 30828.
    constexpr std::int64_t kLastSecond =
        std::numeric_limits<std::int64_t>::max() / kTicksPerSecond - kEpochDifference - 1;
    if (!seconds || *seconds < -kEpochDifference || *seconds > kLastSecond)
        return std::nullopt;
    const auto ticks =
        static_cast<std::uint64_t>((*seconds + kEpochDifference) * kTicksPerSecond + fraction);
    return FileTime{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

std::optional<FileTime> toFileTime(const CivilTime& t)
{
    return toFileTime(toUnixSeconds(t), t.fractionTicks);
}

constexpr bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// text, all decimal digits, as a number; false for no digits, anything else, or a number
// above T's range.
template <class T>
bool parseNumber(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    constexpr T kMax = std::numeric_limits<T>::max();
    T n = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return false;
        const auto digit = static_cast<T>(c - '0');
        if (n > kMax / 10 || (n == kMax / 10 && digit > kMax % 10))
            return false;
        n = static_cast<T>(n * 10 + digit);
    }
    value = n;
    return true;
}

bool isDigits(std::string_view text)
{
    for (const char c : text)
        if (!isDigit(c))
            return false;
    return !text.empty();
}

// Where c first is in text, or npos: for the short tokens of a line, without a call.
std::size_t findIn(std::string_view text, char c)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == c)
            return i;
    return std::string_view::npos;
}

// The bytes that no name holds: "/" and the control characters.
constexpr auto kNotInNames = [] {
    std::array<bool, 256> refused{};
    for (int c = 0; c < 0x20; ++c)
        refused[c] = true;
    refused['/'] = true;
    refused[0x7F] = true;
    return refused;
}();

// A name the layer can hand on: it fits FindData and names one entry of this directory.
bool acceptableName(std::string_view name)
{
    if (name.empty() || name.size() >= sizeof(FindData::fileName))
        return false;
    for (const char c : name)
        if (kNotInNames[static_cast<unsigned char>(c)])
            return false;
    return true;
}

// Splits off the next run of non-blank characters; rest is what follows it.
std::string_view nextToken(std::string_view& rest)
{
    const char* at = rest.data();
    const char* const end = at + rest.size();
    while (at != end && *at == ' ')
        ++at;
    const char* const start = at;
    while (at != end && *at != ' ')
        ++at;
    rest = std::string_view(at, static_cast<std::size_t>(end - at));
    return std::string_view(start, static_cast<std::size_t>(at - start));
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

// 1-12 for a month's English abbreviation in any letter case ("Dec", "dec"), else 0.
int monthNumber(std::string_view text)
{
    if (text.size() != 3)
        return 0;
    const auto key = [](char a, char b, char c) {
        return (std::uint32_t{static_cast<unsigned char>(a)} << 16) |
               (std::uint32_t{static_cast<unsigned char>(b)} << 8) |
               std::uint32_t{static_cast<unsigned char>(c)};
    };
    switch (key(ascii::lower(text[0]), ascii::lower(text[1]), ascii::lower(text[2]))) {
    case key('j', 'a', 'n'): return 1;
    case key('f', 'e', 'b'): return 2;
    case key('m', 'a', 'r'): return 3;
    case key('a', 'p', 'r'): return 4;
    case key('m', 'a', 'y'): return 5;
    case key('j', 'u', 'n'): return 6;
    case key('j', 'u', 'l'): return 7;
    case key('a', 'u', 'g'): return 8;
    case key('s', 'e', 'p'): return 9;
    case key('o', 'c', 't'): return 10;
    case key('n', 'o', 'v'): return 11;
    case key('d', 'e', 'c'): return 12;
    default: return 0;
    }
}

// "HH:MM" into hour and minute.
bool clockTime(std::string_view text, unsigned& hour, unsigned& minute)
{
    const auto colon = findIn(text, ':');
    return colon != std::string_view::npos && parseNumber(text.substr(0, colon), hour) &&
           parseNumber(text.substr(colon + 1), minute) && hour < 24 && minute < 60;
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

// The "total 24" (or "total 24K") line that "ls -l" puts before the entries.
bool isTotalLine(std::string_view line)
{
    if (nextToken(line) != "total")
        return false;
    const auto blocks = nextToken(line);
    return !blocks.empty() && isDigit(blocks[0]) && nextToken(line).empty();
}

// Whether text holds letter in either case.
bool holdsLetter(std::string_view text, char letter)
{
    return std::any_of(text.begin(), text.end(),
                       [letter](char c) { return ascii::lower(c) == letter; });
}

// An entry's fields as its line gives them, the name still in the listing's text.
struct Fields {
    std::string_view name;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    FileTime written;
    FileTime created;

    // The entry of a name and what the line says of it; nothing when the layer cannot hand
    // the name on.
    static std::optional<Fields> of(std::string_view name, std::uint32_t attributes,
                                    std::uint64_t size, FileTime written)
    {
        if (!acceptableName(name))
            return std::nullopt;
        // "." and ".." are the listed folder and its parent: a file of either name is no file
        // in it.
        if (!(attributes & kDirectory) && (name == "." || name == ".."))
            return std::nullopt;
        return Fields{name, attributes, size, written, {}};
    }

    FindData record() const
    {
        FindData data;
        data.attributes = attributes;
        data.sizeHigh = static_cast<std::uint32_t>(size >> 32);
        data.sizeLow = static_cast<std::uint32_t>(size);
        data.lastWriteTime = written;
        data.creationTime = created;
        std::memcpy(data.fileName, name.data(), name.size());
        data.fileName[name.size()] = '\0';
        return data;
    }

    void fill(ListedEntry& entry) const
    {
        entry.name.assign(name);
        entry.attributes = attributes;
        entry.creationTime = created;
        entry.lastWriteTime = written;
        entry.size = size;
    }
};

// The entry of a Unix line from what follows its date: " name", or " name -> target" for a
// symbolic link.
std::optional<Fields> unixName(std::string_view mode, std::uint64_t size,
                               std::optional<FileTime> written, std::string_view rest)
{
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
    return Fields::of(name, (folder ? kDirectory : kNormal) | (readOnly ? kReadOnly : 0), size,
                      *written);
}

// The date and name of a Unix line from its size on: "4096 Dec 31 10:15 name" with month
// already read from "Dec", rest holding what follows it. A date without a year is in
// thisYear unless that puts it more than a day after now, and then in the year before.
std::optional<Fields> unixEntry(std::string_view mode, std::string_view sizeText, int month,
                                std::string_view rest, std::int64_t now, int thisYear)
{
    std::uint64_t size = 0;
    if (!parseNumber(sizeText, size))
        return std::nullopt;

    CivilTime t;
    t.month = static_cast<unsigned>(month);
    if (!parseNumber(nextToken(rest), t.day))
        return std::nullopt;
    const auto yearOrTime = nextToken(rest);
    std::optional<std::int64_t> seconds;
    if (findIn(yearOrTime, ':') != std::string_view::npos) {
        if (!clockTime(yearOrTime, t.hour, t.minute))
            return std::nullopt;
        // A day of slack keeps a file written "today" in a zone ahead of ours in this year.
        t.year = thisYear;
        seconds = toUnixSeconds(t);
        if (seconds && *seconds > now + 86400) {
            --t.year;
            seconds = toUnixSeconds(t);
        }
    } else {
        unsigned year = 0;
        if (!parseNumber(yearOrTime, year))
            return std::nullopt;
        t.year = static_cast<int>(year);
        seconds = toUnixSeconds(t);
    }
    return unixName(mode, size, toFileTime(seconds, t.fractionTicks), rest);
}

// The date and name of a Unix line in the ISO forms of GNU ls from its size on:
// "4096 2020-12-31 10:15 name" (--time-style=long-iso) or
// "4096 2020-12-31 10:15:00.000000000 +0000 name" (--full-time), with date holding
// "2020-12-31" and rest what follows it. The zone, like any listed time's, is not applied.
std::optional<Fields> isoEntry(std::string_view mode, std::string_view sizeText,
                               std::string_view date, std::string_view rest)
{
    std::uint64_t size = 0;
    CivilTime t;
    if (!isoDate(date, t) || !parseNumber(sizeText, size))
        return std::nullopt;
    const auto clock = nextToken(rest);
    if (!isoClock(clock, t))
        return std::nullopt;
    if (clock.size() > 5) {
        auto afterZone = rest;
        if (isZone(nextToken(afterZone)))
            rest = afterZone;
    }
    return unixName(mode, size, toFileTime(t), rest);
}

// "12-31-20  10:15AM       <DIR>          name" or "... 10:15AM  1234 name".
std::optional<Fields> dosFields(std::string_view line)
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
    char half = 0; // 'a' or 'p' for a 12-hour clock, any other letter for a wrong one
    if (clock.size() > 2 && (clock.back() == 'M' || clock.back() == 'm')) {
        half = ascii::lower(clock[clock.size() - 2]);
        if (half != 'a' && half != 'p')
            half = '?';
        hhmm = clock.substr(0, clock.size() - 2);
    }
    if (!clockTime(hhmm, t.hour, t.minute))
        return std::nullopt;
    if (half) {
        if (half == '?' || t.hour < 1 || t.hour > 12)
            return std::nullopt;
        t.hour = t.hour % 12 + (half == 'p' ? 12 : 0);
    }
    const auto written = toFileTime(t);
    if (!written)
        return std::nullopt;

    const bool folder = ascii::equalsIgnoringCase(sizeOrDir, "<dir>");
    std::uint64_t size = 0;
    if (!folder && !parseNumber(sizeOrDir, size))
        return std::nullopt;
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    return Fields::of(rest.substr(start), folder ? kDirectory : kNormal, size, *written);
}

// One MLSD line ("type=file;size=12;modify=20201231101500; name").
std::optional<Fields> mlsdFields(std::string_view line)
{
    const auto space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    auto facts = line.substr(0, space);
    std::string_view name = line.substr(space + 1);

    std::string_view type; // empty: none
    std::optional<std::uint64_t> size;
    std::optional<FileTime> modify;
    std::optional<FileTime> create;
    std::optional<std::string_view> perm;
    std::optional<unsigned> unixMode;
    while (!facts.empty()) {
        const auto end = std::min(facts.find(';'), facts.size());
        const auto fact = facts.substr(0, end);
        facts.remove_prefix(std::min(end + 1, facts.size()));
        const auto equals = fact.find('=');
        if (equals == std::string_view::npos)
            continue;
        const auto key = fact.substr(0, equals);
        const auto value = fact.substr(equals + 1);
        using ascii::equalsIgnoringCase;
        if (equalsIgnoringCase(key, "type")) {
            type = value;
        } else if (equalsIgnoringCase(key, "size") || equalsIgnoringCase(key, "sizd")) {
            std::uint64_t n = 0;
            if (parseNumber(value, n))
                size = n;
        } else if (equalsIgnoringCase(key, "modify")) {
            modify = mlsdTime(value);
        } else if (equalsIgnoringCase(key, "create")) {
            create = mlsdTime(value);
        } else if (equalsIgnoringCase(key, "perm")) {
            perm = value;
        } else if (equalsIgnoringCase(key, "unix.mode")) {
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
    using ascii::equalsIgnoringCase;
    const bool current = equalsIgnoringCase(type, "cdir");
    const bool parent = equalsIgnoringCase(type, "pdir");
    if (current)
        name = ".";
    else if (parent)
        name = "..";
    const bool folder = current || parent || equalsIgnoringCase(type, "dir");

    bool readOnly = false;
    if (unixMode)
        readOnly = (*unixMode & 0200) == 0;
    else if (perm)
        readOnly = !holdsLetter(*perm, folder ? 'c' : 'w');

    auto fields = Fields::of(name, (folder ? kDirectory : kNormal) | (readOnly ? kReadOnly : 0),
                             size.value_or(0), modify.value_or(FileTime{}));
    if (fields && create)
        fields->created = *create;
    return fields;
}

// "drwxr-xr-x  2 owner group  4096 Dec 31 10:15 name", "... Dec 31  2020 name" or
// "... 2020-12-31 10:15 name"; the owner and group columns vary between servers, and may be
// named like a month or a date, so the date is the first month name or ISO date after a
// number that a time (and for a month a day, and a year or time) follow.
std::optional<Fields> unixFields(std::string_view line, std::int64_t now, int thisYear)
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
            if (auto parsed = unixEntry(mode, previous, month, rest, now, thisYear))
                return parsed;
        } else if (auto parsed = isoEntry(mode, previous, token, rest)) {
            return parsed;
        }
    }
    return std::nullopt;
}

// One LIST line in the Unix or the MS-DOS/IIS form.
std::optional<Fields> listFields(std::string_view line, std::int64_t now, int thisYear)
{
    if (!line.empty() && isDigit(line[0]))
        return dosFields(line);
    return unixFields(line, now, thisYear);
}

// Hands the fields of each entry of a listing to take; returns the count of lines that gave
// none, leaving out empty lines and the "total N" line.
template <class Take>
std::size_t parseEach(std::string_view listing, bool mlsd, std::int64_t now, int thisYear,
                      Take&& take)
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
        const auto parsed = line.size() > ListingParser::kMaxLineLength ? std::nullopt
                            : mlsd ? mlsdFields(line)
                                   : listFields(line, now, thisYear);
        if (parsed)
            take(*parsed);
        else if (!isTotalLine(line))
            ++unread;
    }
    return unread;
}

} // namespace

ListingParser::ListingParser(std::int64_t nowSeconds) noexcept : m_now(nowSeconds)
{
    using namespace std::chrono;
    m_year =
        static_cast<int>(year_month_day{floor<days>(sys_seconds{seconds{nowSeconds}})}.year());
}

std::vector<FindData> ListingParser::parse(std::string_view listing, bool mlsd,
                                           std::size_t* skipped) const
{
    std::vector<FindData> entries;
    const std::size_t unread = parseEach(listing, mlsd, m_now, m_year, [&](const Fields& fields) {
        entries.push_back(fields.record());
    });
    if (skipped)
        *skipped = unread;
    return entries;
}

ListedEntries ListingParser::parseListed(std::string_view listing, bool mlsd,
                                         std::size_t* skipped) const
{
    ListedEntries entries;
    const std::size_t unread = parseEach(listing, mlsd, m_now, m_year, [&](const Fields& fields) {
        fields.fill(entries.emplace_back());
    });
    if (skipped)
        *skipped = unread;
    return entries;
}

std::optional<FindData> ListingParser::parseMlsdLine(std::string_view line) const
{
    if (const auto fields = mlsdFields(line))
        return fields->record();
    return std::nullopt;
}

std::optional<FindData> ListingParser::parseListLine(std::string_view line) const
{
    if (const auto fields = listFields(line, m_now, m_year))
        return fields->record();
    return std::nullopt;
}

} // namespace Skiffline::inet
