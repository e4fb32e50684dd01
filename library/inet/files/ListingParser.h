// Turns the text of an FTP directory listing into find records: the MLSD fact lines, and the
// two LIST forms servers send (Unix "ls -l", with its dates as "Dec 31 10:15", "Dec 31 2020"
// or GNU's ISO forms "2020-12-31 10:15" and "2020-12-31 10:15:00.000000000 +0000", and
// MS-DOS/IIS). Times are taken as the server gives them, without any time-zone conversion.
#pragma once

#include "../InternetApi.h"
#include "ListedEntry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Skiffline::inet {

class ListingParser {
public:
    // Lines longer than this are skipped as garbage.
    static constexpr std::size_t kMaxLineLength = 8 * 1024;

    // nowSeconds (seconds since 1970-01-01) places a Unix date written without a year in the
    // twelve months up to now.
    explicit ListingParser(std::int64_t nowSeconds) noexcept;

    // Every entry of a listing, in the server's order. A line that cannot be read, a name
    // that holds "/" or a control character, one too long for FindData, and a file (not a
    // folder) named "." or ".." are skipped. skipped, when given, receives the number of
    // lines that gave no entry, leaving out empty lines and the "total N" line of "ls -l":
    // a listing without entries but with such lines is one this parser cannot read, not
    // the listing of an empty folder.
    std::vector<FindData> parse(std::string_view listing, bool mlsd,
                                std::size_t* skipped = nullptr) const;
    // The same entries as a session keeps them, each its fields without a record.
    ListedEntries parseListed(std::string_view listing, bool mlsd,
                              std::size_t* skipped = nullptr) const;

    // One MLSD line ("type=file;size=12;modify=20201231101500; name").
    std::optional<FindData> parseMlsdLine(std::string_view line) const;
    // One LIST line in the Unix or the MS-DOS/IIS form.
    std::optional<FindData> parseListLine(std::string_view line) const;

private:
    std::int64_t m_now;
    int m_year; // now's year, that of a Unix date written without one unless that is ahead
};

} // namespace Skiffline::inet
