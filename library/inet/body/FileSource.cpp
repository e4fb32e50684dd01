/*
 * Reads go through pread() at m_offset, which moves only by the bytes really read, so a short read
 * just leaves the rest for the next give().
 */
#include "FileSource.h"

#include "../ErrorCodes.h"
#include "../SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace Skiffline::inet {

Source::Given FileSource::give(char* buffer, std::size_t room)
{
    if (ended())
        return {Given::State::End};
    // ended() was ruled out above, so the subtraction cannot wrap.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(room, m_length - m_offset));
    for (;;) {
        const ssize_t n = ::pread(m_fd, buffer, want, static_cast<off_t>(m_offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = static_cast<std::uint32_t>(systemErrorFromErrno(errno));
            return {Given::State::Stop};
        }
        if (n == 0) {
            m_error = kEndOfFile;
            return {Given::State::Stop};
        }
        m_offset += static_cast<std::uint64_t>(n);
        return {Given::State::Bytes, static_cast<std::size_t>(n)};
    }
}

bool FileSource::rewind(std::uint64_t offset)
{
    // An offset equal to m_length is accepted: the next give() then answers End.
    if (offset > m_length)
        return false;
    m_offset = offset;
    return true;
}

} // namespace Skiffline::inet
