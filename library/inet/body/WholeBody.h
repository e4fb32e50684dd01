// A sent body held whole by the caller, which can be sent again from any offset (after a
// redirect, or an authentication round).
#pragma once

#include "Source.h"

#include <string>

namespace Skiffline::inet {

class WholeBody final : public Source {
public:
    // body stays the caller's and must outlive the transfer.
    explicit WholeBody(const std::string& body) noexcept : m_body(body) {}

    Given give(char* buffer, std::size_t room) override;
    bool rewind(std::uint64_t offset) override;
    bool ended() const noexcept override { return m_offset >= m_body.size(); }

private:
    const std::string& m_body;
    std::uint64_t m_offset = 0;
};

} // namespace Skiffline::inet
