// The FTP listing parsers: the MLSD fact lines and the Unix and MS-DOS forms of LIST.
//   byte 0     bit 0: the listing is MLSD
//   bytes 1-4  the current time, seconds since 1970 (little-endian), for dates without a year
//   rest       the listing as the data connection brought it
// Every entry must carry a name the layer can hand on: not empty, NUL-terminated inside its
// field, without "/" or control characters; the entries a session keeps (parseListed) must be
// the same, and give back the same records.
#include "FuzzCheck.h"
#include "inet/files/ListingParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

using SkifflineFuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Skiffline::inet::FindData;
    if (size < 5)
        return 0;
    const bool mlsd = data[0] & 1;
    std::uint32_t now = 0;
    for (int i = 0; i < 4; ++i)
        now |= static_cast<std::uint32_t>(data[1 + i]) << (8 * i);
    const std::string_view listing(reinterpret_cast<const char*>(data) + 5, size - 5);

    const Skiffline::inet::ListingParser parser(now);
    const auto entries = parser.parse(listing, mlsd);
    check(entries.size() <= static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n')) + 1);
    for (const FindData& entry : entries) {
        const auto length = strnlen(entry.fileName, sizeof entry.fileName);
        check(length > 0 && length < sizeof entry.fileName);
        const std::string_view name(entry.fileName, length);
        check(std::none_of(name.begin(), name.end(), [](char c) {
            return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }));
        check((entry.attributes & ~(1u | 16u | 128u)) == 0);
    }
    const auto listed = parser.parseListed(listing, mlsd);
    check(listed.size() == entries.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        FindData record;
        listed[i].record(record);
        check(std::memcmp(&record, &entries[i], sizeof record) == 0);
    }
    return 0;
}
