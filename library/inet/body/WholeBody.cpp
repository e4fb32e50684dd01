/*
 * The body is copied out piecewise from m_offset, and going back is only a matter of setting that
 * offset.
 */
#include "WholeBody.h"

#include <algorithm>
#include <cstring>

namespace Skiffline::inet {

Source::Given WholeBody::give(char* buffer, std::size_t room)
{
    // Does not wrap while the body keeps its size: rewind() refuses offsets past it.
    const auto left = static_cast<std::size_t>(m_body.size() - m_offset);
    const std::size_t n = std::min(room, left);
    if (n == 0)
        return {Given::State::End};
    std::memcpy(buffer, m_body.data() + m_offset, n);
    m_offset += n;
    return {Given::State::Bytes, n};
}

bool WholeBody::rewind(std::uint64_t offset)
{
    if (offset > m_body.size())
        return false;
    m_offset = offset;
    return true;
}

} // namespace Skiffline::inet
