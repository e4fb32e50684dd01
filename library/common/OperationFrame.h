// The frame of every public operation: errors reach the caller unchanged, and the quiet stop
// ends the operation normally without ever reaching a client.
#pragma once

#include "ErrorReporting.h"
#include "ObjectTimeouts.h"
#include "inet/CancelToken.h"
#include "inet/ErrorCodes.h"
#include "inet/InternetApi.h"

#include <Skiffline/Error.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Skiffline {

// The internal quiet-stop code: the object-error base plus 5555. Never leaves the library.
inline constexpr std::int32_t kQuietStopCode = static_cast<std::int32_t>(0x800415B3u);

// Thrown to end an operation early without an error; only OperationFrame::run catches it.
struct QuietStop {
    std::int32_t number = kQuietStopCode;
};

[[noreturn]] inline void quietStop()
{
    throw QuietStop{};
}

// Thrown when an Internet call ended because the client cancelled; only the outermost
// operation's frame catches it, and raises it as the cancel of that operation.
struct CancelStop {};

// What each public operation of a class begins with and checks against: its Source text (the
// class's prefix and the operation's name), the error switch, and the object's cancel token.
class OperationFrame {
public:
    OperationFrame(const char* prefix, bool raiseErrors) : raise(raiseErrors), m_prefix(prefix) {}
    virtual ~OperationFrame() = default;
    OperationFrame(const OperationFrame&) = delete;
    OperationFrame& operator=(const OperationFrame&) = delete;

    // Starts an operation: its name becomes the source text, which is returned.
    const std::string& begin(const char* operation)
    {
        source = m_prefix + operation;
        return source;
    }

    // Runs the work of one public operation, begun under its name. A quiet stop returns R();
    // an Error or any exception of the client's own (from an event listener) passes through
    // unchanged; running out of memory becomes Error 7. The outermost operation (one that no
    // other operation of the object called) forgets a cancel asked before it began, and a
    // cancel that ends it is raised as Error 12017 with its own source (ownSource, for an
    // operation whose errors name it otherwise), whatever the switch says: the client asked
    // for it. An operation that a client's event handler starts while one of the object's
    // operations is under way is refused with 12026, whatever the switch says, and changes
    // nothing: it would take the running operation's handles from under it.
    template <class Work>
    decltype(auto) run(const char* operation, Work&& work, const char* ownSource = nullptr)
    {
        if (m_inEvents > 0)
            refuseWhileRunning(operation);
        const bool outermost = m_depth == 0;
        if (outermost) {
            m_outerSource = ownSource ? std::string(ownSource) : m_prefix + operation;
            cancelToken->reset();
        }
        begin(operation);
        const Depth depth(m_depth);
        using R = std::invoke_result_t<Work>;
        try {
            return std::forward<Work>(work)();
        } catch (const QuietStop&) {
            if constexpr (!std::is_void_v<R>)
                return R();
        } catch (const CancelStop&) {
            if (!outermost)
                throw;
            cancelled();
            raiseError(static_cast<std::int32_t>(inet::kOperationCancelled), m_outerSource,
                       fInetErrorText(static_cast<std::int32_t>(inet::kOperationCancelled)));
        } catch (const std::bad_alloc&) {
            raiseError(kErrorOutOfMemory, source, runtimeErrorText(kErrorOutOfMemory));
        }
    }

    // The check after an Internet call (failed: the call returned false or a null handle):
    // raises with checkSource when the switch is on; true when it failed without raising.
    // A call that the client's cancel ended stops the operation (CancelStop) either way.
    bool failedQuietly(bool failed, const std::string& checkSource) const
    {
        if (failed && inet::GetLastError() == inet::kOperationCancelled)
            throw CancelStop{};
        return fCheckInetResult(failed, checkSource, raise);
    }
    // A failed local file call, checked like an Internet call with its system code.
    bool localFailedQuietly(std::int32_t code) const
    {
        inet::SetLastError(static_cast<std::uint32_t>(code));
        return failedQuietly(true, source);
    }

    // Raises an event to the client through raiseTo (the handler's own exceptions pass); the
    // operations the handler calls on this object meanwhile are refused (see run).
    template <class Raise>
    void raiseEvent(Raise&& raiseTo) const
    {
        const Depth inEvent(m_inEvents);
        std::forward<Raise>(raiseTo)();
    }

    bool raise;
    std::string source;
    // The object's cancel token, handed to every session it opens; never replaced, so that
    // any thread may reach it through the object.
    const std::shared_ptr<inet::CancelToken> cancelToken = std::make_shared<inet::CancelToken>();

protected:
    // Called when a cancel ended the outermost operation, before it is raised: what the
    // object must let go of to stay usable.
    virtual void cancelled() {}

private:
    [[noreturn]] void refuseWhileRunning(const char* operation) const
    {
        raiseError(static_cast<std::int32_t>(inet::kRequestPending), m_prefix + operation,
                   "The object's " + m_outerSource.substr(m_outerSource.find_last_of(": ") + 1) +
                       " is under way: no other operation of the object can start until it "
                       "ends (an event handler may call only Cancel meanwhile).");
    }

    // Counts the operations under way on the object, for as long as one runs.
    class Depth {
    public:
        explicit Depth(int& depth) : m_depth(++depth) {}
        ~Depth() { --m_depth; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

    private:
        int& m_depth;
    };

    std::string m_prefix;
    std::string m_outerSource; // the source of the outermost operation under way
    int m_depth = 0;
    mutable int m_inEvents = 0; // the client's event handlers running
};

// The Internet handles a class holds: its session, the sessions that a later start replaced
// (kept open until the stop, as a connection may still live under one) and its connection.
struct ClassHandles {
    inet::HINTERNET session = nullptr;
    inet::HINTERNET connection = nullptr;
    std::vector<inet::HINTERNET> replacedSessions;
    // The object's time-outs, which every session it opens starts with.
    ObjectTimeouts timeouts;

    // Opens a new session under the object's cancel token and time-outs, keeping the current
    // one until closeAll; false with the last error.
    bool startSession(const std::string& agent, std::uint32_t accessType, const std::string& proxy,
                      const std::string& proxyBypass, std::shared_ptr<inet::CancelToken> token)
    {
        if (session)
            replacedSessions.push_back(session);
        session = inet::InternetOpen(agent, accessType, proxy.empty() ? nullptr : proxy.c_str(),
                                     proxyBypass.empty() ? nullptr : proxyBypass.c_str());
        return session && inet::InternetSetCancelToken(session, std::move(token)) &&
               timeouts.applyTo(session);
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

} // namespace Skiffline
