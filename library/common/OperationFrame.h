// The frame of every public operation: errors reach the caller unchanged, and the quiet stop
// ends the operation normally without ever reaching a client.
#pragma once

#include "ErrorReporting.h"
#include "inet/InternetApi.h"

#include <Skiffline/Error.h>

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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

// What each public operation of a class begins with and checks against: its Source text (the
// class's prefix and the operation's name) and the error switch.
class OperationFrame {
public:
    OperationFrame(const char* prefix, bool raiseErrors) : raise(raiseErrors), m_prefix(prefix) {}

    // Starts an operation: its name becomes the source text, which is returned.
    const std::string& begin(const char* operation)
    {
        source = m_prefix + operation;
        return source;
    }
    // The check after an Internet call (failed: the call returned false or a null handle):
    // raises with checkSource when the switch is on; true when it failed without raising.
    bool failedQuietly(bool failed, const std::string& checkSource) const
    {
        return fCheckInetResult(failed, checkSource, raise);
    }
    // A failed local file call, checked like an Internet call with its system code.
    bool localFailedQuietly(std::int32_t code) const
    {
        inet::SetLastError(static_cast<std::uint32_t>(code));
        return failedQuietly(true, source);
    }

    bool raise;
    std::string source;

private:
    std::string m_prefix;
};

// The Internet handles a class holds: its session, the sessions that a later start replaced
// (kept open until the stop, as a connection may still live under one) and its connection.
struct ClassHandles {
    inet::HINTERNET session = nullptr;
    inet::HINTERNET connection = nullptr;
    std::vector<inet::HINTERNET> replacedSessions;

    // Opens a new session, keeping the current one until closeAll; false with the last error.
    bool startSession(const std::string& agent, std::uint32_t accessType, const std::string& proxy,
                      const std::string& proxyBypass, std::uint32_t flags)
    {
        if (session)
            replacedSessions.push_back(session);
        session = inet::InternetOpen(agent, accessType, proxy.empty() ? nullptr : proxy.c_str(),
                                     proxyBypass.empty() ? nullptr : proxyBypass.c_str(), flags);
        return session != nullptr;
    }
    // Closes under (a request or a transfer under the connection), the connection and every
    // session, and forgets them.
    void closeAll(inet::HINTERNET& under)
    {
        for (inet::HINTERNET* handle : {&under, &connection, &session}) {
            if (*handle)
                inet::InternetCloseHandle(*handle);
            *handle = nullptr;
        }
        for (inet::HINTERNET replaced : replacedSessions)
            inet::InternetCloseHandle(replaced);
        replacedSessions.clear();
    }
};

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
