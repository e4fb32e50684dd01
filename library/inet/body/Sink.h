// Where a transfer's received body goes, as libcurl delivers it: a buffer that the caller
// reads, a local file, or a filter in front of one of those.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Skiffline::inet {

class Sink {
public:
    enum class Take {
        All,  // every byte was taken
        Full, // none was: the transfer pauses, and the same bytes come again once resumed
        Stop, // the body cannot go on: the transfer ends with error()
    };

    virtual ~Sink() = default;
    virtual Take take(const char* data, std::size_t size) = 0;
    // Bytes a filter held back, given at the body's end, when no pause can wait for room:
    // taken whatever the sink's limit (a sink that cannot take them says Stop).
    virtual Take takeLast(const char* data, std::size_t size) { return take(data, size); }
    // The body ended well: whatever the sink held back goes on. False (with error()) when it
    // could not.
    virtual bool finish() { return true; }
    // Why take() or finish() stopped the body: an Internet or system code.
    virtual std::uint32_t error() const noexcept { return 0; }
};

} // namespace Skiffline::inet
