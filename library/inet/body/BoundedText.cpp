#include "BoundedText.h"

#include "../ErrorCodes.h"

#include <cstring>

namespace Skiffline::inet {

BoundedText::BoundedText(std::string& text, std::size_t maxLength, std::size_t maxLines)
    : m_text(text), m_maxLength(maxLength), m_maxLines(maxLines)
{
    m_text.clear();
}

Sink::Take BoundedText::take(const char* data, std::size_t size)
{
    // Lines are counted a line end at a time: memchr goes over the bytes between them.
    const char* end = data + size;
    for (const char* at = data;
         (at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr; ++at)
        ++m_lines;
    if (m_text.size() + size > m_maxLength || m_lines > m_maxLines) {
        m_error = kInvalidServerResponse;
        return Take::Stop;
    }
    m_text.append(data, size);
    return Take::All;
}

} // namespace Skiffline::inet
