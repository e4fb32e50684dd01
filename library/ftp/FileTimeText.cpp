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

// The environment's time locale, kept per thread and made again when the environment changes;
// null when it cannot be made.
locale_t environmentTimeLocale()
{
    struct Cache {
        std::string setting;
        locale_t locale = static_cast<locale_t>(0);
        bool made = false;
        ~Cache()
        {
            if (locale)
                freelocale(locale);
        }
    };
    static thread_local Cache cache;
    std::string setting = timeLocaleSetting();
    if (!cache.made || setting != cache.setting) {
        if (cache.locale)
            freelocale(cache.locale);
        cache.locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        cache.setting = std::move(setting);
        cache.made = true;
    }
    return cache.locale;
}

std::string formatted(const char* format, const std::tm& time, locale_t locale)
{
    char buffer[kTextBuffer];
    const std::size_t length = strftime_l(buffer, sizeof buffer - 1, format, &time, locale);
    return std::string(buffer, length);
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
    if (time.low == 0 && time.high == 0)
        return {};
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.high) << 32) | time.low;
    // Times from the year 30828 on are beyond what the platform converts.
    if (ticks >= (std::uint64_t{1} << 63))
        return {};
    const std::time_t seconds =
        static_cast<std::time_t>(static_cast<std::int64_t>(ticks / kTicksPerSecond) - kEpochDifference);
    std::tm broken{};
    if (!gmtime_r(&seconds, &broken))
        return {};
    const locale_t locale = environmentTimeLocale();
    if (!locale)
        return {};
    const std::string date = formatted("%x", broken, locale);
    const std::string clock = formatted("%X", broken, locale);
    if (date.empty() || clock.empty())
        return {};
    return date + ' ' + clock;
}

} // namespace Skiffline
