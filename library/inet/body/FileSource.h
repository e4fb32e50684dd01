// A sent body read from an open local file as libcurl asks for it, from a position that a
// resumed upload may move (libcurl places the body after the bytes the server holds); a
// failed read stops the body with its system code, a file that ends before its length with 38.
#pragma once

#include "Source.h"

namespace Skiffline::inet {

class FileSource final : public Source {
public:
    // fd stays the caller's; length bytes are sent from offset.
    FileSource(int fd, std::uint64_t offset, std::uint64_t length) noexcept
        : m_fd(fd), m_offset(offset), m_length(length)
    {
    }

    Given give(char* buffer, std::size_t room) override;
    bool rewind(std::uint64_t offset) override;
    bool ended() const noexcept override { return m_offset >= m_length; }
    std::uint32_t error() const noexcept override { return m_error; }

    std::uint64_t offset() const noexcept { return m_offset; }

private:
    int m_fd;
    std::uint64_t m_offset;
    std::uint64_t m_length;
    std::uint32_t m_error = 0;
};

} // namespace Skiffline::inet
