/*
 * Bytes are appended to m_bytes and read from m_head on, so a partial read moves none of those
 * left.
 */
#include "ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

namespace Skiffline::inet {

Sink::Take ReceiveBuffer::take(const char* data, std::size_t size)
{
    // The limit is tested before the delivery is added: with 255 KiB buffered, another 128 KiB is
    // still taken whole.
    if (!m_neverPause && full())
        return Take::Full;
    return takeLast(data, size);
}

Sink::Take ReceiveBuffer::takeLast(const char* data, std::size_t size)
{
    if (buffered() == 0)
        clear();
    m_bytes.append(data, size);
    return Take::All;
}

std::size_t ReceiveBuffer::read(char* out, std::size_t size) noexcept
{
    const std::size_t n = std::min(size, buffered());
    std::memcpy(out, m_bytes.data() + m_head, n);
    m_head += n;
    if (m_head == m_bytes.size())
        clear();
    return n;
}

void ReceiveBuffer::clear() noexcept
{
    m_bytes.clear();
    m_head = 0;
}

} // namespace Skiffline::inet
