/*
 * Pushed bytes wait in m_bytes, file ranges only as a count in m_fileLeft; give() hands out either
 * and adds both to m_taken, from which ended() tells whether an expected length is reached.
 */
#include "SendQueue.h"

#include "../FileRead.h"

#include <algorithm>
#include <cstring>

namespace Skiffline::inet {

void SendQueue::push(const char* data, std::size_t size)
{
    if (queuedBytes() == 0) {
        m_bytes.clear();
        m_head = 0;
    }
    m_bytes.append(data, size);
    m_pushed += size;
}

void SendQueue::pushFrom(int fd, std::size_t size)
{
    // The descriptor applies to all of m_fileLeft, so a range pushed before the last one has
    // drained must come from the same file.
    m_fd = fd;
    m_fileLeft += size;
    m_pushed += size;
}

bool SendQueue::ended() const noexcept
{
    // Without a length an empty queue is not enough, as more may be pushed until complete().
    return m_length ? m_taken >= *m_length : m_complete && drained();
}

Source::Given SendQueue::give(char* buffer, std::size_t room)
{
    if (m_fileLeft > 0 && queuedBytes() == 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(room, m_fileLeft));
        if (const auto error = readExactly(m_fd, buffer, n)) {
            m_error = error;
            return {Given::State::Stop};
        }
        m_fileLeft -= n;
        m_taken += n;
        return {Given::State::Bytes, n};
    }
    const std::size_t n = std::min(room, queuedBytes());
    if (n == 0)
        return {ended() ? Given::State::End : Given::State::Wait};
    std::memcpy(buffer, m_bytes.data() + m_head, n);
    m_head += n;
    m_taken += n;
    if (m_head == m_bytes.size()) {
        m_bytes.clear();
        m_head = 0;
    }
    return {Given::State::Bytes, n};
}

} // namespace Skiffline::inet
