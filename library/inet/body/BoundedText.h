// A received body kept whole in memory, within a bound on its length and on its lines (a
// listing): the text is appended as it arrives, with no buffer in between. Past a bound the
// body stops with 12152, as a reply too large to be a listing.
#pragma once

#include "Sink.h"

#include <string>

namespace Skiffline::inet {

class BoundedText final : public Sink {
public:
    // text stays the caller's; it is emptied first.
    BoundedText(std::string& text, std::size_t maxLength, std::size_t maxLines);

    Take take(const char* data, std::size_t size) override;
    std::uint32_t error() const noexcept override { return m_error; }

private:
    std::string& m_text;
    std::size_t m_maxLength;
    std::size_t m_maxLines;
    std::size_t m_lines = 0;
    std::uint32_t m_error = 0;
};

} // namespace Skiffline::inet
