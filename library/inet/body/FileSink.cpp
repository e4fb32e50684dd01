#include "FileSink.h"

#include "../SystemErrors.h"

#include <cerrno>
#include <unistd.h>

namespace Skiffline::inet {

namespace {

// The code of a write that took less than it was given: the disk is full (112).
constexpr int kShortWriteErrno = ENOSPC;

} // namespace

Sink::Take FileSink::take(const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size - done,
                                   static_cast<off_t>(m_offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = static_cast<std::uint32_t>(
                systemErrorFromErrno(n < 0 ? errno : kShortWriteErrno));
            return Take::Stop;
        }
        done += static_cast<std::size_t>(n);
    }
    m_offset += size;
    return Take::All;
}

bool FileSink::restart()
{
    if (::ftruncate(m_fd, 0) != 0) {
        m_error = static_cast<std::uint32_t>(systemErrorFromErrno(errno));
        return false;
    }
    m_offset = 0;
    return true;
}

} // namespace Skiffline::inet
