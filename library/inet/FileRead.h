// Reading the bytes of a local file that a transfer sends.
#pragma once

#include "ErrorCodes.h"
#include "SystemErrors.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace Skiffline::inet {

// Reads exactly size bytes of the open file fd from its offset into out: bytes of the length
// the transfer read at its start. 0 when they all came; else the system code of what stopped
// it: 38 when the file ended first (it shrank since: a log rotated, say), or the code of the
// read that failed. A file that grew since is read up to that length all the same.
inline std::uint32_t readExactly(int fd, char* out, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const auto n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return static_cast<std::uint32_t>(systemErrorFromErrno(errno));
        if (n == 0)
            return kEndOfFile;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace Skiffline::inet
