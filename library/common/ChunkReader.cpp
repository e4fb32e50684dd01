#include "ChunkReader.h"

#include <algorithm>
#include <cstring>

namespace Skiffline {

bool ChunkReader::next(std::size_t size, const char*& data, std::int32_t& error)
{
    size = std::min(size, kBlock);
    if (m_end - m_start < size) {
        // What is left moves to the front, and the block is filled up behind it.
        std::memmove(m_block.get(), m_block.get() + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
        std::size_t got = 0;
        if (!m_file.read(m_block.get() + m_end, kBlock - m_end, got, error))
            return false;
        m_end += got;
        if (m_end < size) {
            std::memset(m_block.get() + m_end, 0, size - m_end);
            m_end = size;
        }
    }
    data = m_block.get() + m_start;
    m_start += size;
    return true;
}

} // namespace Skiffline
