// A received body held in memory until the caller reads it. A binary body fills it to about
// kLimit bytes and is then paused; a text body is never paused (libcurl's own CR LF
// conversion keeps a CR that ends one delivery only while nothing is paused), so the
// transfer stops being driven while it is over the limit instead.
#pragma once

#include "Sink.h"

#include <string>

namespace Skiffline::inet {

class ReceiveBuffer final : public Sink {
public:
    static constexpr std::size_t kLimit = 256 * 1024;

    explicit ReceiveBuffer(bool neverPause = false) noexcept : m_neverPause(neverPause) {}
    void neverPause(bool never) noexcept { m_neverPause = never; }

    Take take(const char* data, std::size_t size) override;
    Take takeLast(const char* data, std::size_t size) override;

    std::size_t buffered() const noexcept { return m_bytes.size() - m_head; }
    bool full() const noexcept { return buffered() >= kLimit; }
    // Moves up to size of the buffered bytes to out; the count.
    std::size_t read(char* out, std::size_t size) noexcept;
    void clear() noexcept;

private:
    bool m_neverPause;
    std::string m_bytes;
    std::size_t m_head = 0;
};

} // namespace Skiffline::inet
