#include "FileTimeText.h"

#include <cstdlib>
#include <ctime>
#include <locale.h>

namespace Skiffline {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11'644'473'600;
constexpr std::size_t kTextBuffer = 255;

// What the environment says about the time locale, in the order the C library reads it.
std::string timeLocaleSetting()
{
    std::string setting;
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        setting += value ? value : "";
        setting += '\n';
    }
    return setting;
}

std::string formatted(const char* format, const std::tm& time, locale_t locale)
{
    char buffer[kTextBuffer];
    const std::size_t length = strftime_l(buffer, sizeof buffer - 1, format, &time, locale);
    return std::string(buffer, length);
}

// The environment's time locale, and a number that changes each time the locale is made
// again; the locale is null only when not even the C locale can be made. Kept per thread and
// made again when the environment changes.
struct FileTimeLocale {
    locale_t locale;
    std::uint64_t generation;
};

FileTimeLocale environmentTimeLocale()
{
    struct Cache {
        std::string setting;
        locale_t locale = static_cast<locale_t>(0);
        std::uint64_t generation = 0;
        ~Cache()
        {
            if (locale)
                freelocale(locale);
        }
    };
    static thread_local Cache cache;
    std::string setting = timeLocaleSetting();
    if (cache.generation == 0 || setting != cache.setting) {
        if (cache.locale)
            freelocale(cache.locale);
        // A locale the environment names but the system does not have leaves the C locale,
        // as it does for a program that calls setlocale(LC_ALL, "").
        cache.locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        if (!cache.locale)
            cache.locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
        cache.setting = std::move(setting);
        ++cache.generation;
    }
    return {cache.locale, cache.generation};
}

} // namespace

std::string fFileTimeToText(const inet::FindData& record, std::int16_t which)
{
    inet::FileTime time;
    switch (which) {
    case kTimeCreated:
        time = record.creationTime;
        break;
    case kTimeLastAccessed:
        time = record.lastAccessTime;
        break;
    case kTimeLastWritten:
        time = record.lastWriteTime;
        break;
    default:
        return {};
    }
    return fFileTimeToText((static_cast<std::uint64_t>(time.high) << 32) | time.low);
}

std::string fFileTimeToText(std::uint64_t ticks)
{
    if (ticks == 0)
        return {};
    // Times from the year 30828 on are beyond what the platform converts.
    if (ticks >= (std::uint64_t{1} << 63))
        return {};
    const FileTimeLocale locale = environmentTimeLocale();
    if (!locale.locale)
        return {};
    // The entries of a listing often share a time, and an entry's three times are often one:
    // the last text made is given again for the same time in the same locale.
    struct LastText {
        std::uint64_t ticks = 0;
        std::uint64_t generation = 0;
        std::string text;
    };
    static thread_local LastText last;
    if (last.generation == locale.generation && last.ticks == ticks)
        return last.text;
    const std::time_t seconds =
        static_cast<std::time_t>(static_cast<std::int64_t>(ticks / kTicksPerSecond) - kEpochDifference);
    std::tm broken{};
    if (!gmtime_r(&seconds, &broken))
        return {};
    const std::string date = formatted("%x", broken, locale.locale);
    const std::string clock = formatted("%X", broken, locale.locale);
    if (date.empty() || clock.empty())
        return {};
    last = {ticks, locale.generation, date + ' ' + clock};
    return last.text;
}

} // namespace Skiffline
