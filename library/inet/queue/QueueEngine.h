// The engine of a transfer queue: one driver thread that runs the queue's jobs on one Driver
// (one multi handle, whose connection cache keeps each server's connections and log-ins for
// its next job), at most so many at once and per server, tries again what the network broke,
// and hands every event and question to the owner's thread through a pending list that an
// eventfd signals. Nothing of the owner's runs on the driver thread.
//
// Threads: add, cancel, cancelAll, remove, answer, state and the limits may be called from any
// thread; take from the owner's thread.
#pragma once

#include "QueueTypes.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Skiffline::inet {

class Driver;
class FtpsSessionTable;
class QueueJob;

class QueueEngine {
public:
    // Starts the driver thread.
    QueueEngine();
    // Ends every job where it stands (partial files kept), joins the thread, closes the
    // descriptor.
    ~QueueEngine();
    QueueEngine(const QueueEngine&) = delete;
    QueueEngine& operator=(const QueueEngine&) = delete;

    // Queues a job; its id (from 1).
    std::uint64_t add(JobSpec spec);
    void cancel(std::uint64_t id);
    void cancelAll();
    // Takes a job that has not started out of the queue; false when it had (or is unknown).
    bool remove(std::uint64_t id);
    // The user's answer to a job's question.
    void answer(std::uint64_t id, Answer answer);

    void setMaxParallel(int count) noexcept { m_maxParallel = count < 1 ? 1 : count; }
    int maxParallel() const noexcept { return m_maxParallel; }
    void setMaxPerHost(int count) noexcept { m_maxPerHost = count < 1 ? 1 : count; }
    int maxPerHost() const noexcept { return m_maxPerHost; }
    void setMaxTries(int count) noexcept { m_maxTries = count < 1 ? 1 : count; }
    int maxTries() const noexcept { return m_maxTries; }
    // The connect, send and receive time-outs of the tries started after it.
    void setTimeout(std::chrono::milliseconds timeout) noexcept;
    std::chrono::milliseconds timeout() const noexcept;

    // Moves the pending events and questions out, in order; the descriptor is no longer
    // readable until more come.
    void take(std::vector<QueueEvent>& events, std::vector<Question>& questions);
    // Readable while events or questions are pending.
    int descriptor() const noexcept { return m_eventFd; }
    // A job's state; false for an unknown id.
    bool state(std::uint64_t id, JobState& state) const;

private:
    using Clock = std::chrono::steady_clock;

    struct Command {
        enum class Kind { Add, Cancel, CancelAll, Remove, Answer };
        Command(Kind k, std::uint64_t i = 0, std::unique_ptr<QueueJob> j = {});
        Command(Command&&) noexcept;
        Command& operator=(Command&&) noexcept;
        ~Command();

        Kind kind;
        std::uint64_t id = 0;
        std::unique_ptr<QueueJob> job;
        Answer answer;
    };
    struct Running {
        std::unique_ptr<QueueJob> job;
        std::uint64_t reportedBytes = 0;
        Clock::time_point reportedAt;
    };
    struct Waiting {
        std::unique_ptr<QueueJob> job;
        Clock::time_point due; // a retry's
        QueueEvent failure;    // a question's, should the user say no
    };

    void post(Command command);
    // Adds an event to the pending list, and the state it tells to the states.
    void emit(QueueEvent event);
    void emitState(const QueueJob& job, JobState state, const Status* status = nullptr);

    void run();
    void handle(Command& command);
    void cancelJob(std::uint64_t id);
    void startReady();
    bool start(std::unique_ptr<QueueJob> job);
    void finishTry(Running& slot);
    void reportProgress(Running& slot, bool force);
    int nextWaitMs() const;
    void moveDueRetries();

    // Shared with the owner's threads.
    mutable std::mutex m_mutex;
    std::deque<Command> m_commands;
    std::vector<QueueEvent> m_events;
    std::vector<Question> m_questions;
    std::unordered_map<std::uint64_t, JobState> m_states;
    std::uint64_t m_nextId = 1;
    bool m_stop = false;
    int m_eventFd = -1;
    std::atomic<int> m_maxParallel{4};
    std::atomic<int> m_maxPerHost{2};
    std::atomic<int> m_maxTries{3};
    std::atomic<long long> m_timeoutMs{30000};

    // The driver thread's own.
    std::unique_ptr<FtpsSessionTable> m_tlsSessions; // outlives the driver's connections
    std::unique_ptr<Driver> m_driver; // made before the thread, which alone runs it
    std::deque<std::unique_ptr<QueueJob>> m_queued;
    std::vector<Running> m_running;
    std::vector<Waiting> m_retrying;
    std::vector<Waiting> m_asking;
    std::unordered_map<std::string, int> m_perServer;
    bool m_scheduleAgain = false;

    std::thread m_thread; // last: it starts once the rest is made
};

} // namespace Skiffline::inet
