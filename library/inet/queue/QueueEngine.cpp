/*
 * Runs queued transfers on one driver thread while the owner's calls come from outside it. Owner
 * calls only post commands, and each pass of run() applies them, starts what the limits allow,
 * drives the running tries and then waits. A job moves between the queued, running, retrying and
 * asking lists, which belong to the driver thread alone and need no lock. m_mutex guards what both
 * sides touch: the commands, the known states, and the events and questions that the owner
 * collects with take() when the eventfd signals.
 */
#include "QueueEngine.h"

#include "../Driver.h"
#include "../Transfer.h"
#include "../ftp/FtpsSessionTable.h"
#include "QueueJob.h"
#include "../ErrorCodes.h"

#include <algorithm>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Skiffline::inet {

namespace {

// How often a running job reports its bytes at most.
constexpr auto kProgressEvery = std::chrono::milliseconds(100);
// The wait before the second try; each later one waits twice as long as the one before.
constexpr auto kFirstRetryWait = std::chrono::milliseconds(250);
// Upper bound of one wait, also when nothing runs; a posted command cuts the wait short through
// wakeup().
constexpr int kLongestWaitMs = 1000;

} // namespace

// Members are built in the order of their declaration, so m_thread has to be declared after
// everything run() uses. A failed eventfd leaves -1: signals are then skipped, but take() still
// delivers.
QueueEngine::QueueEngine()
    : m_eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_tlsSessions(std::make_unique<FtpsSessionTable>()),
      m_driver(std::make_unique<Driver>()),
      m_thread([this] { run(); })
{
}

QueueEngine::~QueueEngine()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Brings the thread out of its wait so that it sees m_stop now and not when the wait runs out.
    m_driver->wakeup();
    m_thread.join();
    // Closed only after the join, because the driver thread writes to this descriptor.
    if (m_eventFd >= 0)
        ::close(m_eventFd);
}

QueueEngine::Command::Command(Kind k, std::uint64_t i, std::unique_ptr<QueueJob> j)
    : kind(k), id(i), job(std::move(j))
{
}
// The moves and the destructor are defined here, where QueueJob is a complete type, as destroying
// its unique_ptr requires.
QueueEngine::Command::Command(Command&&) noexcept = default;
QueueEngine::Command& QueueEngine::Command::operator=(Command&&) noexcept = default;
QueueEngine::Command::~Command() = default;

// --- the owner's side -----------------------------------------------------------------------

std::uint64_t QueueEngine::add(JobSpec spec)
{
    std::uint64_t id = 0;
    {
        // Held only for the id, since emit() and post() lock m_mutex themselves.
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
    }
    auto job = std::make_unique<QueueJob>(id, std::move(spec));
    QueueEvent queued;
    queued.id = id;
    // Emitting Queued enters the id in m_states. That must come before post(), because start()
    // refuses a job that has no entry there.
    queued.state = JobState::Queued;
    emit(queued);
    post(Command(Command::Kind::Add, id, std::move(job)));
    return id;
}

void QueueEngine::cancel(std::uint64_t id)
{
    post(Command(Command::Kind::Cancel, id));
}

void QueueEngine::cancelAll()
{
    post(Command(Command::Kind::CancelAll));
}

// Works only on a job that has not started yet. One waiting for a retry or an answer has another
// state here, so this returns false and cancel() is the way to end it.
bool QueueEngine::remove(std::uint64_t id)
{
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_states.find(id);
        if (found == m_states.end() || found->second != JobState::Queued)
            return false;
        // The driver thread starts a job only while its state is here as Queued.
        m_states.erase(found);
    }
    // The erased state already keeps the job from starting; the command only frees the job object
    // on the driver thread.
    post(Command(Command::Kind::Remove, id));
    return true;
}

void QueueEngine::answer(std::uint64_t id, Answer answer)
{
    Command command(Command::Kind::Answer, id);
    command.answer = std::move(answer);
    post(std::move(command));
}

void QueueEngine::setTimeout(std::chrono::milliseconds timeout) noexcept
{
    // Zero or less becomes 1 ms. start() reads the value for each try, so a change leaves running
    // tries with their old limits.
    m_timeoutMs = std::max<long long>(timeout.count(), 1);
}

std::chrono::milliseconds QueueEngine::timeout() const noexcept
{
    return std::chrono::milliseconds(m_timeoutMs.load());
}

// Hands over everything gathered since the last call; what the caller's vectors held before is
// dropped.
void QueueEngine::take(std::vector<QueueEvent>& events, std::vector<Question>& questions)
{
    std::lock_guard lock(m_mutex);
    events.swap(m_events);
    m_events.clear();
    questions.swap(m_questions);
    m_questions.clear();
    std::uint64_t count = 0;
    // Resets the signal under the same lock that emptied the lists, so an event added later
    // signals anew. The descriptor is non-blocking, so a call without a signal returns at once.
    if (m_eventFd >= 0)
        [[maybe_unused]] auto n = ::read(m_eventFd, &count, sizeof count);
}

// Ended jobs stay known with their last state; for an unknown id the output is left as it was.
bool QueueEngine::state(std::uint64_t id, JobState& state) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_states.find(id);
    if (found == m_states.end())
        return false;
    state = found->second;
    return true;
}

void QueueEngine::post(Command command)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    m_driver->wakeup();
}

// Updates the known state and queues the event under one lock, so the order of events matches the
// order of states. Progress events leave the states alone.
void QueueEngine::emit(QueueEvent event)
{
    std::lock_guard lock(m_mutex);
    if (!event.progress) {
        // A job taken out by remove() is known no more.
        const auto found = m_states.find(event.id);
        // Only Queued may create an entry. Any other state of an unknown id is dropped, so a
        // removed job reports nothing further.
        if (event.state == JobState::Queued && found == m_states.end())
            m_states.emplace(event.id, JobState::Queued);
        else if (found != m_states.end())
            found->second = event.state;
        else
            return;
    }
    // Only the first entry after a take() signals, so the owner must handle all that take()
    // returns and not expect one signal per event.
    const bool signal = m_events.empty() && m_questions.empty();
    m_events.push_back(std::move(event));
    if (signal && m_eventFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_eventFd, &one, sizeof one);
    }
}

void QueueEngine::emitState(const QueueJob& job, JobState state, const Status* status)
{
    QueueEvent event;
    event.id = job.id();
    event.state = state;
    event.bytesDone = job.bytesDone();
    event.total = job.total();
    event.tryNumber = job.tries();
    if (status && !status->ok()) {
        event.code = status->code();
        if (status->reply())
            event.replyText = status->reply()->text;
    }
    emit(std::move(event));
}

// --- the driver thread ----------------------------------------------------------------------

void QueueEngine::run()
{
    auto mark = Clock::now();
    for (;;) {
        std::deque<Command> commands;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            // Swapped out whole so that the commands run without the lock, which emit() takes
            // again while they are handled.
            commands.swap(m_commands);
        }
        for (auto& command : commands)
            handle(command);
        moveDueRetries();
        startReady();
        if (!m_running.empty() && !m_driver->perform()) {
            for (auto& slot : m_running)
                slot.job->cancel();
        }
        // Each ended try; a cancel asked above ends its try here, at once.
        for (std::size_t i = 0; i < m_running.size();) {
            auto& slot = m_running[i];
            if (!slot.job->transfer().done())
                slot.job->transfer().tick(Clock::duration{});
            if (slot.job->transfer().done()) {
                // Moved out before the erase, which invalidates the reference; i then already
                // points at the next slot.
                Running ended = std::move(slot);
                m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(i));
                finishTry(ended);
                m_scheduleAgain = true;
                continue;
            }
            reportProgress(slot, false);
            ++i;
        }
        if (m_scheduleAgain)
            continue; // a slot is free: start the next before waiting
        // Only the time spent in wait() is charged to the clocks of the tries.
        mark = Clock::now();
        m_driver->wait(nextWaitMs());
        const auto now = Clock::now();
        for (auto& slot : m_running)
            slot.job->transfer().tick(now - mark);
    }
    // The queue ends: every try is cut off where it stands, its partial file kept.
    for (auto& slot : m_running)
        slot.job->drop();
    // The jobs are destroyed on this thread, before the destructor's join returns and the driver
    // goes away.
    m_running.clear();
    m_queued.clear();
    m_retrying.clear();
    m_asking.clear();
}

void QueueEngine::handle(Command& command)
{
    switch (command.kind) {
    case Command::Kind::Add:
        m_queued.push_back(std::move(command.job));
        m_scheduleAgain = true;
        break;
    case Command::Kind::Cancel:
        cancelJob(command.id);
        break;
    case Command::Kind::CancelAll: {
        // The ids are collected first because cancelJob() erases from the lists being walked.
        std::vector<std::uint64_t> ids;
        for (const auto& job : m_queued)
            ids.push_back(job->id());
        for (const auto& slot : m_running)
            ids.push_back(slot.job->id());
        for (const auto& waiting : m_retrying)
            ids.push_back(waiting.job->id());
        for (const auto& waiting : m_asking)
            ids.push_back(waiting.job->id());
        for (const auto id : ids)
            cancelJob(id);
        break;
    }
    case Command::Kind::Remove: {
        const auto found = std::find_if(m_queued.begin(), m_queued.end(),
                                        [&](const auto& job) { return job->id() == command.id; });
        if (found != m_queued.end())
            m_queued.erase(found);
        break;
    }
    case Command::Kind::Answer: {
        const auto found = std::find_if(m_asking.begin(), m_asking.end(), [&](const auto& w) {
            return w.job->id() == command.id;
        });
        if (found == m_asking.end())
            break;
        Waiting waiting = std::move(*found);
        m_asking.erase(found);
        if (command.answer.yes) {
            waiting.job->answered(command.answer);
            // Goes to the front, ahead of jobs already queued, but still has to pass the limits in
            // startReady().
            m_queued.push_front(std::move(waiting.job));
            m_scheduleAgain = true;
        } else {
            // A refusal reports the failure that finishTry() stored when it asked.
            emit(std::move(waiting.failure));
        }
        break;
    }
    }
}

// A running job is only told to stop; run() ends it in the same pass and finishTry() reports
// Cancelled. A job in one of the other lists is reported and erased right here.
void QueueEngine::cancelJob(std::uint64_t id)
{
    for (auto& slot : m_running) {
        if (slot.job->id() == id) {
            slot.job->cancel();
            return;
        }
    }
    const auto cancelWaiting = [&](auto& list) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) {
            // m_queued holds the job pointers themselves, the other two lists hold Waiting entries
            // with a job member.
            if constexpr (requires { entry.job; })
                return entry.job->id() == id;
            else
                return entry->id() == id;
        });
        if (found == list.end())
            return false;
        if constexpr (requires { found->job; }) {
            emitState(*found->job, JobState::Cancelled);
        } else {
            emitState(**found, JobState::Cancelled);
        }
        list.erase(found);
        return true;
    };
    if (!cancelWaiting(m_queued) && !cancelWaiting(m_retrying))
        cancelWaiting(m_asking);
}

void QueueEngine::moveDueRetries()
{
    const auto now = Clock::now();
    for (auto it = m_retrying.begin(); it != m_retrying.end();) {
        if (it->due <= now) {
            m_queued.push_front(std::move(it->job));
            it = m_retrying.erase(it);
            m_scheduleAgain = true;
        } else {
            ++it;
        }
    }
}

// Starts jobs in queue order until the total limit is reached, passing over those whose server is
// full. With 3 in parallel and 2 per server, a queue of A, A, A, B starts two of A and then B; the
// third A keeps its place.
void QueueEngine::startReady()
{
    if (!m_scheduleAgain)
        return;
    // Cleared before the walk. Jobs left over are looked at again once a try ends, a retry falls
    // due, or a job is added or answered.
    m_scheduleAgain = false;
    const int parallel = m_maxParallel;
    const int perServer = m_maxPerHost;
    for (auto it = m_queued.begin();
         it != m_queued.end() && static_cast<int>(m_running.size()) < parallel;) {
        QueueJob& job = **it;
        if (!job.checked()) {
            if (auto status = job.check(); !status) {
                emitState(job, JobState::Failed, &status);
                it = m_queued.erase(it);
                continue;
            }
        }
        if (m_perServer[job.server()] >= perServer) {
            ++it;
            continue;
        }
        auto taken = std::move(*it);
        it = m_queued.erase(it);
        start(std::move(taken));
    }
}

bool QueueEngine::start(std::unique_ptr<QueueJob> job)
{
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_states.find(job->id());
        // Taken out by remove() before the driver thread saw it.
        if (found == m_states.end())
            return false;
        // From here on remove() finds it started.
        found->second = JobState::Running;
    }
    const auto limit = timeout();
    if (auto status = job->begin(*m_driver, *m_tlsSessions, {limit, limit, limit}); !status) {
        emitState(*job, JobState::Failed, &status);
        return false;
    }
    // Counted only after begin() succeeded, since finishTry(), which takes the count back, runs
    // only for jobs in m_running.
    ++m_perServer[job->server()];
    emitState(*job, JobState::Running);
    Running slot;
    slot.reportedBytes = job->bytesDone();
    slot.reportedAt = Clock::now();
    slot.job = std::move(job);
    m_running.push_back(std::move(slot));
    return true;
}

void QueueEngine::reportProgress(Running& slot, bool force)
{
    const auto now = Clock::now();
    const std::uint64_t bytes = slot.job->bytesDone();
    // force lifts the time limit but not the test for change, so the same byte count is not
    // reported twice.
    if (bytes == slot.reportedBytes || (!force && now - slot.reportedAt < kProgressEvery))
        return;
    slot.reportedBytes = bytes;
    slot.reportedAt = now;
    QueueEvent event;
    event.id = slot.job->id();
    event.progress = true;
    event.state = JobState::Running;
    event.bytesDone = bytes;
    event.total = slot.job->total();
    event.tryNumber = slot.job->tries();
    emit(std::move(event));
}

// Frees the server's place, then sends the job on: cancelled, done, asking, retrying or failed.
// Where the job is not moved to another list, it is destroyed with the slot.
void QueueEngine::finishTry(Running& slot)
{
    QueueJob& job = *slot.job;
    // Forced, so that the last bytes are reported before the event that ends the try.
    reportProgress(slot, true);
    if (--m_perServer[job.server()] <= 0)
        m_perServer.erase(job.server());
    const bool cancelled = job.transfer().stopped() && job.transfer().error() == kOperationCancelled;
    auto outcome = job.end();
    // A cancel outranks the outcome, so a cancelled try is neither retried nor asked about.
    if (cancelled) {
        emitState(job, JobState::Cancelled);
        return;
    }
    if (outcome.status) {
        emitState(job, JobState::Done);
        return;
    }
    if (outcome.ask) {
        // No state event goes out while the question is open; the failure is kept here in case the
        // answer is no.
        Waiting waiting;
        waiting.failure.id = job.id();
        waiting.failure.state = JobState::Failed;
        waiting.failure.tryNumber = job.tries();
        waiting.failure.code = outcome.status.code();
        if (outcome.status.reply())
            waiting.failure.replyText = outcome.status.reply()->text;
        const auto question = *job.question();
        waiting.job = std::move(slot.job);
        m_asking.push_back(std::move(waiting));
        std::lock_guard lock(m_mutex);
        const bool signal = m_events.empty() && m_questions.empty();
        m_questions.push_back(question);
        if (signal && m_eventFd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(m_eventFd, &one, sizeof one);
        }
        return;
    }
    if (outcome.retry && job.tries() < m_maxTries) {
        emitState(job, JobState::Retrying, &outcome.status);
        Waiting waiting;
        // The shift doubles the wait: after try 1 it is 250 ms, after try 3 it is 1000 ms, and
        // from try 7 on it stays at 64 times 250 ms, which is 16 s.
        waiting.due = Clock::now() + kFirstRetryWait * (1 << std::min(job.tries() - 1, 6));
        waiting.job = std::move(slot.job);
        m_retrying.push_back(std::move(waiting));
        return;
    }
    emitState(job, JobState::Failed, &outcome.status);
}

int QueueEngine::nextWaitMs() const
{
    int ms = kLongestWaitMs;
    for (const auto& slot : m_running)
        ms = std::min(ms, slot.job->transfer().nextWaitMs());
    const auto now = Clock::now();
    for (const auto& waiting : m_retrying) {
        // The cast cuts off fractions, so 1 ms is added: with 0.4 ms left the wait is 1 ms, not a
        // spin at 0. An overdue retry gives 0.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(waiting.due - now).count() + 1;
        ms = std::min<int>(ms, static_cast<int>(std::max<long long>(left, 0)));
    }
    return ms;
}

} // namespace Skiffline::inet
