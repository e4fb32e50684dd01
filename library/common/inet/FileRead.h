// Reading the bytes of a local file that a transfer sends.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace Skiffline::inet {

// Reads size bytes of the open file fd from its offset into out; past the end of a file that
// ended early the rest is zeros. False (errno set) when the file cannot be read.
inline bool readFilled(int fd, char* out, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const auto n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            std::memset(out + got, 0, size - got);
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace Skiffline::inet
