#include <Skiffline/TransferQueue.h>

#include "dialogs/DialogPrompts.h"
#include "inet/ErrorCodes.h"
#include "inet/MessageTable.h"
#include "inet/queue/QueueEngine.h"

#include <deque>
#include <iterator>
#include <poll.h>
#include <unordered_map>
#include <vector>

namespace Skiffline {

namespace {

const char* const kDownloadSource = "TransferQueue -- Download";
const char* const kUploadSource = "TransferQueue -- Upload";

// The description of an error as Error would carry it: a refusal's reply, else the table's.
std::string descriptionOf(std::uint32_t code, const std::string& reply)
{
    if (code == inet::kExtendedError && !reply.empty())
        return reply;
    if (const char* text = inet::internetMessageText(code))
        return text;
    if (const char* text = inet::systemMessageText(code))
        return text;
    return reply;
}

} // namespace

struct TransferQueue::Impl {
    inet::QueueEngine engine;
    std::function<void(const TransferEvent&)> handler;
    // The owner's view, from the events delivered: whether each job was an upload, and the
    // jobs whose end has not been delivered yet.
    std::unordered_map<std::uint64_t, bool> uploads;
    std::size_t unended = 0;
    // Taken from the engine and not delivered yet: what a handler that threw left.
    std::deque<inet::QueueEvent> pending;

    std::uint64_t queue(inet::JobSpec spec)
    {
        const bool upload = spec.upload;
        const auto id = engine.add(std::move(spec));
        uploads.emplace(id, upload);
        ++unended;
        return id;
    }

    bool ended(std::uint64_t id) const
    {
        return id == 0 ? unended == 0 : uploads.find(id) == uploads.end();
    }

    TransferEvent publicEvent(const inet::QueueEvent& from) const
    {
        TransferEvent event;
        event.Id = from.id;
        event.Type = from.progress ? TransferEvent::Kind::Progress : TransferEvent::Kind::State;
        event.State = static_cast<TransferState>(from.state);
        event.BytesDone = from.bytesDone;
        event.Total = from.total;
        event.Try = from.tryNumber;
        if (from.code) {
            const auto found = uploads.find(from.id);
            event.ErrorNumber = static_cast<std::int32_t>(from.code);
            event.ErrorSource = found != uploads.end() && found->second ? kUploadSource
                                                                        : kDownloadSource;
            event.ErrorDescription = descriptionOf(from.code, from.replyText);
        }
        return event;
    }

    static inet::Answer ask(const inet::Question& question)
    {
        inet::Answer answer;
        if (question.kind == inet::Question::Kind::HostKey) {
            answer.yes = dialogPrompts()->trustHostKey(question.host, question.port,
                                                       question.keyType, question.fingerprint);
            return answer;
        }
        const std::string server = question.host + ":" + std::to_string(question.port);
        if (auto given = dialogPrompts()->credentials(server, question.realm, question.proxy)) {
            answer.yes = true;
            answer.userName = std::move(given->userName);
            answer.password = std::move(given->password);
        }
        return answer;
    }

    int poll()
    {
        std::vector<inet::QueueEvent> events;
        std::vector<inet::Question> questions;
        engine.take(events, questions);
        pending.insert(pending.end(), std::make_move_iterator(events.begin()),
                       std::make_move_iterator(events.end()));
        // Each question is asked here, on the owner's thread; its job waits for the answer
        // while the others go on.
        for (const auto& question : questions)
            engine.answer(question.id, ask(question));
        // One at a time, so that a handler that throws leaves the rest for the next call.
        int delivered = 0;
        while (!pending.empty()) {
            const inet::QueueEvent from = std::move(pending.front());
            pending.pop_front();
            const TransferEvent event = publicEvent(from);
            if (!from.progress && inet::ended(from.state)) {
                if (uploads.erase(from.id) && unended > 0)
                    --unended;
            }
            ++delivered;
            if (handler)
                handler(event);
        }
        return delivered;
    }
};

TransferQueue::TransferQueue() : m_impl(std::make_unique<Impl>()) {}

TransferQueue::~TransferQueue() = default;

std::uint64_t TransferQueue::Download(const std::string& URL, const std::string& LocalFileName,
                                      const TransferOptions& Options)
{
    return m_impl->queue({false, URL, LocalFileName, Options.UserName, Options.Password,
                          Options.Passive, Options.Resume, Options.Overwrite});
}

std::uint64_t TransferQueue::Upload(const std::string& LocalFileName, const std::string& URL,
                                    const TransferOptions& Options)
{
    return m_impl->queue({true, URL, LocalFileName, Options.UserName, Options.Password,
                          Options.Passive, Options.Resume, Options.Overwrite});
}

void TransferQueue::SetMaxParallel(int Count) { m_impl->engine.setMaxParallel(Count); }
int TransferQueue::MaxParallel() const { return m_impl->engine.maxParallel(); }
void TransferQueue::SetMaxPerHost(int Count) { m_impl->engine.setMaxPerHost(Count); }
int TransferQueue::MaxPerHost() const { return m_impl->engine.maxPerHost(); }
void TransferQueue::SetMaxTries(int Count) { m_impl->engine.setMaxTries(Count); }
int TransferQueue::MaxTries() const { return m_impl->engine.maxTries(); }
void TransferQueue::SetTimeout(std::chrono::milliseconds Timeout)
{
    m_impl->engine.setTimeout(Timeout);
}
std::chrono::milliseconds TransferQueue::Timeout() const { return m_impl->engine.timeout(); }

void TransferQueue::Cancel(std::uint64_t Id) { m_impl->engine.cancel(Id); }
void TransferQueue::CancelAll() { m_impl->engine.cancelAll(); }

bool TransferQueue::Remove(std::uint64_t Id)
{
    if (!m_impl->engine.remove(Id))
        return false;
    if (m_impl->uploads.erase(Id) && m_impl->unended > 0)
        --m_impl->unended;
    return true;
}

void TransferQueue::SetEventHandler(std::function<void(const TransferEvent&)> Handler)
{
    m_impl->handler = std::move(Handler);
}

int TransferQueue::Poll()
{
    return m_impl->poll();
}

bool TransferQueue::Wait(std::uint64_t Id, std::chrono::milliseconds Timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + Timeout;
    for (;;) {
        m_impl->poll();
        if (m_impl->ended(Id))
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{m_impl->engine.descriptor(), POLLIN, 0};
        ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    }
}

int TransferQueue::Descriptor() const
{
    return m_impl->engine.descriptor();
}

TransferState TransferQueue::State(std::uint64_t Id) const
{
    inet::JobState state = inet::JobState::Failed;
    if (!m_impl->engine.state(Id, state))
        return TransferState::Failed;
    return static_cast<TransferState>(state);
}

} // namespace Skiffline
