// One entry of a listing as a session keeps it until it is read: the fields of a FindData
// without its fixed 260-byte name, so that a long listing costs what its names take.
#pragma once

#include "../InternetApi.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>

namespace Skiffline::inet {

struct ListedEntry {
    std::string name;
    std::uint32_t attributes = 0;
    FileTime creationTime;
    FileTime lastAccessTime;
    FileTime lastWriteTime;
    std::uint64_t size = 0;

    bool isFolder() const noexcept { return attributes & kAttributeDirectory; }

    // Writes the record handed to a caller into data, all of it: the name (a parsed name
    // always fits) and zeros after it to the end of its field.
    void record(FindData& data) const
    {
        data.attributes = attributes;
        data.creationTime = creationTime;
        data.lastAccessTime = lastAccessTime;
        data.lastWriteTime = lastWriteTime;
        data.sizeHigh = static_cast<std::uint32_t>(size >> 32);
        data.sizeLow = static_cast<std::uint32_t>(size);
        const auto length = std::min(name.size(), sizeof data.fileName - 1);
        std::copy_n(name.data(), length, data.fileName);
        std::fill(data.fileName + length, std::end(data.fileName), '\0');
    }
};

// The entries of a listing: they grow without moving, and let go of their memory as they are
// handed out from the front.
using ListedEntries = std::deque<ListedEntry>;

} // namespace Skiffline::inet
