// A text body sent over a protocol that moves bytes only (SFTP): every LF that no CR comes
// before becomes CR LF, a CR LF staying as it is (as an FTP server stores a text), so that a
// text with LF line ends goes up and comes back as it was.
#pragma once

#include "Source.h"

namespace Skiffline::inet {

class LfToCrLf final : public Source {
public:
    explicit LfToCrLf(Source& inner) noexcept : m_inner(inner) {}

    Given give(char* buffer, std::size_t room) override;
    bool ended() const noexcept override { return !m_pendingLf && m_inner.ended(); }
    std::uint32_t error() const noexcept override { return m_inner.error(); }

private:
    Source& m_inner;
    bool m_lastCr = false;    // the last byte given was a CR
    bool m_pendingLf = false; // the LF of a CR LF that did not fit
};

} // namespace Skiffline::inet
