// A sent body that the caller pushes as it goes: bytes from memory, or ranges of an open
// local file read straight into libcurl's buffer as it asks for them (no copy on the way).
// The queue holds one kind at a time; the transfer lets libcurl drain one before the other
// is queued.
#pragma once

#include "Source.h"

#include <optional>
#include <string>

namespace Skiffline::inet {

class SendQueue final : public Source {
public:
    // length bytes follow, or without one as many as come until complete().
    void expect(std::optional<std::uint64_t> length) noexcept { m_length = length; }

    void push(const char* data, std::size_t size);
    // The next size bytes of the open file fd, from its offset: fd must stay open until they
    // have gone. A file that ends early stops the body with 38; a failed read with its code.
    void pushFrom(int fd, std::size_t size);
    // Without a length: no more bytes follow.
    void complete() noexcept { m_complete = true; }

    std::size_t queuedBytes() const noexcept { return m_bytes.size() - m_head; }
    std::uint64_t queuedFile() const noexcept { return m_fileLeft; }
    std::size_t queued() const noexcept { return queuedBytes() + m_fileLeft; }
    bool drained() const noexcept { return queued() == 0; }
    std::uint64_t pushed() const noexcept { return m_pushed; }
    // Whether the body's last byte is queued (its length reached).
    bool lastQueued() const noexcept { return m_length && m_pushed >= *m_length; }
    std::optional<std::uint64_t> length() const noexcept { return m_length; }

    Given give(char* buffer, std::size_t room) override;
    // Only before anything was pushed: the caller pushes from that offset of its own source.
    bool rewind(std::uint64_t) override { return m_pushed == 0 && m_taken == 0; }
    bool ended() const noexcept override;
    std::uint32_t error() const noexcept override { return m_error; }

private:
    std::optional<std::uint64_t> m_length;
    bool m_complete = false;
    std::string m_bytes;
    std::size_t m_head = 0;
    int m_fd = -1;
    std::uint64_t m_fileLeft = 0;
    std::uint64_t m_pushed = 0;
    std::uint64_t m_taken = 0;
    std::uint32_t m_error = 0;
};

} // namespace Skiffline::inet
