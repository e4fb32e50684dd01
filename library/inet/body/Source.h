// Where a transfer's sent body comes from, as libcurl asks for it: a body held whole, bytes
// the caller pushes (from memory or from a local file), or a filter in front of one of those.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Skiffline::inet {

class Source {
public:
    struct Given {
        enum class State {
            Bytes, // size bytes were given (at least one)
            Wait,  // none yet: the transfer pauses until the source has more
            End,   // the body is complete
            Stop,  // the body cannot go on: the transfer ends with error()
        };
        State state;
        std::size_t size = 0;
    };

    virtual ~Source() = default;
    // Fills up to room bytes of buffer.
    virtual Given give(char* buffer, std::size_t room) = 0;
    // Starts the body again from offset (a redirect or an authentication round sends it
    // again); false when this source cannot.
    virtual bool rewind(std::uint64_t) { return false; }
    // Whether every byte given so far was all there is (the end is known to be reached).
    virtual bool ended() const noexcept = 0;
    virtual std::uint32_t error() const noexcept { return 0; }
};

} // namespace Skiffline::inet
