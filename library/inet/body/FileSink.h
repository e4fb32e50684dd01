// A received body written to an open local file as libcurl delivers it, from a position the
// caller sets. Small deliveries (a link that hands over a few KiB at a time) are gathered into
// a block of kBlock bytes, written when it is full, at the body's end and at flush(); a
// failed or short write (a full disk) stops the body with the system code of the failure.
#pragma once

#include "Sink.h"

#include <memory>

namespace Skiffline::inet {

class FileSink final : public Sink {
public:
    static constexpr std::size_t kBlock = 64 * 1024;

    // fd stays the caller's; the body is written from offset on.
    FileSink(int fd, std::uint64_t offset) noexcept : m_fd(fd), m_offset(offset) {}

    Take take(const char* data, std::size_t size) override;
    // Writes out the gathered bytes.
    bool finish() override { return flush(); }
    std::uint32_t error() const noexcept override { return m_error; }

    // Writes out the gathered bytes, also of a body that did not end well (what arrived is
    // kept for a later try); false with error() when they cannot be.
    bool flush();
    // Drops what the file holds and writes the body from its first byte (a server that
    // answered a range with the whole file). False, with error(), when the file cannot.
    bool restart();
    // Where the next byte goes (the gathered bytes counted).
    std::uint64_t offset() const noexcept { return m_offset + m_gathered; }

private:
    bool writeAt(const char* data, std::size_t size);

    int m_fd;
    std::uint64_t m_offset; // where the gathered bytes go
    std::unique_ptr<char[]> m_block;
    std::size_t m_gathered = 0;
    std::uint32_t m_error = 0;
};

} // namespace Skiffline::inet
