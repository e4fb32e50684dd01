// A received body written to an open local file as libcurl delivers it, one write per
// delivery, from a position the caller sets: a failed or short write (a full disk) stops the
// body with the system code of the failure.
#pragma once

#include "Sink.h"

namespace Skiffline::inet {

class FileSink final : public Sink {
public:
    // fd stays the caller's; the body is written from offset on.
    FileSink(int fd, std::uint64_t offset) noexcept : m_fd(fd), m_offset(offset) {}

    Take take(const char* data, std::size_t size) override;
    std::uint32_t error() const noexcept override { return m_error; }

    // Drops what the file holds and writes the body from its first byte (a server that
    // answered a range with the whole file). False, with error(), when the file cannot.
    bool restart();
    // Where the next byte goes.
    std::uint64_t offset() const noexcept { return m_offset; }

private:
    int m_fd;
    std::uint64_t m_offset;
    std::uint32_t m_error = 0;
};

} // namespace Skiffline::inet
