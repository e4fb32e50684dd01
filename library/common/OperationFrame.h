// The frame of every public operation: errors reach the caller unchanged, and the quiet stop
// ends the operation normally without ever reaching a client.
#pragma once

#include "ErrorReporting.h"

#include <Skiffline/Error.h>

#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace Skiffline {

// The internal quiet-stop code: the object-error base plus 5555. Never leaves the library.
inline constexpr std::int32_t kQuietStopCode = static_cast<std::int32_t>(0x800415B3u);

// Thrown to end an operation early without an error; only runOperation catches it.
struct QuietStop {
    std::int32_t number = kQuietStopCode;
};

[[noreturn]] inline void quietStop()
{
    throw QuietStop{};
}

// Runs the work of one public operation. A quiet stop returns quietResult; an Error or any
// exception of the client's own (from an event listener) passes through unchanged; running
// out of memory becomes Error 7 with the operation's source.
template <class Work, class R = std::invoke_result_t<Work>>
R runOperation(const std::string& source, Work&& work, R quietResult = R())
{
    try {
        return std::forward<Work>(work)();
    } catch (const QuietStop&) {
        return quietResult;
    } catch (const std::bad_alloc&) {
        raiseError(kErrorOutOfMemory, source, runtimeErrorText(kErrorOutOfMemory));
    }
}

template <class Work>
    requires std::is_void_v<std::invoke_result_t<Work>>
void runOperation(const std::string& source, Work&& work)
{
    try {
        std::forward<Work>(work)();
    } catch (const QuietStop&) {
    } catch (const std::bad_alloc&) {
        raiseError(kErrorOutOfMemory, source, runtimeErrorText(kErrorOutOfMemory));
    }
}

} // namespace Skiffline
