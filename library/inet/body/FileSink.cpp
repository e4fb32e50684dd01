/*
 * Deliveries reach the file through the gathering block or directly, and both ways end in
 * writeAt(), which writes at explicit positions, so the descriptor's own file position plays no
 * part.
 */
#include "FileSink.h"

#include "../SystemErrors.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Skiffline::inet {

namespace {

// The code of a write that took less than it was given: the disk is full (112).
constexpr int kShortWriteErrno = ENOSPC;

} // namespace

Sink::Take FileSink::take(const char* data, std::size_t size)
{
    // What was gathered goes out first to keep the body in order: with 60 KiB gathered, a 10 KiB
    // delivery writes the 60 and then starts the block anew.
    if (m_gathered + size > kBlock && !flush())
        return Take::Stop;
    // A delivery as large as a block goes out as it is.
    if (size >= kBlock)
        return writeAt(data, size) ? Take::All : Take::Stop;
    if (!m_block)
        m_block = std::make_unique<char[]>(kBlock);
    std::memcpy(m_block.get() + m_gathered, data, size);
    m_gathered += size;
    return Take::All;
}

bool FileSink::flush()
{
    // m_error outlives a failed write, so finish() still reports the failure although the block is
    // empty by then.
    if (m_gathered == 0)
        return m_error == 0;
    const std::size_t size = m_gathered;
    m_gathered = 0;
    return writeAt(m_block.get(), size);
}

bool FileSink::writeAt(const char* data, std::size_t size)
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
            // Counts the part that did reach the file, so offset() names where the written bytes
            // end.
            m_offset += done;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    m_offset += size;
    return true;
}

bool FileSink::restart()
{
    m_gathered = 0;
    if (::ftruncate(m_fd, 0) != 0) {
        m_error = static_cast<std::uint32_t>(systemErrorFromErrno(errno));
        return false;
    }
    m_offset = 0;
    return true;
}

} // namespace Skiffline::inet
