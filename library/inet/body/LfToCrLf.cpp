#include "LfToCrLf.h"

namespace Skiffline::inet {

Source::Given LfToCrLf::give(char* buffer, std::size_t room)
{
    if (room == 0)
        return {Given::State::Wait};
    std::size_t out = 0;
    if (m_pendingLf) {
        buffer[out++] = '\n';
        m_pendingLf = false;
        m_lastCr = false;
        if (out == room)
            return {Given::State::Bytes, out};
    }
    // At most half the room is asked for, as each byte may become two: the bytes are read
    // into the back half and spread forwards from the front, never over one not yet read. A
    // room of one byte takes one, whose LF waits for the next call when it needs a CR.
    const std::size_t left = room - out;
    const std::size_t ask = left > 1 ? left / 2 : 1;
    char single = 0;
    char* raw = left > 1 ? buffer + room - ask : &single;
    const Given inner = m_inner.give(raw, ask);
    if (inner.state != Given::State::Bytes)
        return out ? Given{Given::State::Bytes, out} : inner;
    for (std::size_t i = 0; i < inner.size; ++i) {
        const char c = raw[i];
        if (c == '\n' && !m_lastCr) {
            buffer[out++] = '\r';
            if (out == room) {
                m_pendingLf = true;
                break;
            }
        }
        buffer[out++] = c;
        m_lastCr = c == '\r';
    }
    return {Given::State::Bytes, out};
}

} // namespace Skiffline::inet
