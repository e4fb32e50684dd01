#include "CrLfToLf.h"

namespace Skiffline::inet {

Sink::Take CrLfToLf::take(const char* data, std::size_t size)
{
    // Converted afresh each time: bytes the next sink refused come again as they were.
    m_converted.clear();
    bool held = m_heldCr;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (held) {
            held = false;
            if (c == '\n') {
                m_converted += '\n';
                continue;
            }
            m_converted += '\r';
        }
        if (c == '\r')
            held = true;
        else
            m_converted += c;
    }
    const Take taken =
        m_converted.empty() ? Take::All : m_next.take(m_converted.data(), m_converted.size());
    if (taken == Take::All)
        m_heldCr = held;
    return taken;
}

bool CrLfToLf::finish()
{
    if (m_heldCr) {
        m_heldCr = false;
        // The body has ended: a full sink cannot pause it any more and takes the CR all
        // the same.
        if (m_next.takeLast("\r", 1) == Take::Stop)
            return false;
    }
    return m_next.finish();
}

} // namespace Skiffline::inet
