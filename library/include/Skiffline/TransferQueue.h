/// \file
/// Many transfers at once, beside the program: a queue of downloads and uploads over every
/// scheme the library speaks, run by a thread of its own, whose events reach the owner only
/// when it asks for them.
#pragma once

#include <Skiffline/Export.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Skiffline {

/// What a queued transfer is doing.
enum class TransferState {
    Queued,    ///< waiting for a free slot
    Running,   ///< moving bytes
    Retrying,  ///< the network broke it; waiting before the next try, which resumes
    Done,      ///< every byte arrived (never reported for a short transfer)
    Failed,    ///< ended with an error (see TransferEvent)
    Cancelled, ///< cancelled; a partial file is kept for a later resume
};

/// How one transfer is made.
struct TransferOptions {
    /// The log-in's name; empty: anonymous FTP, the local user over SFTP, none over HTTP.
    std::string UserName;
    /// The log-in's password; empty over SFTP: the SSH agent, then the user's keys.
    std::string Password;
    /// FTP's data connections by EPSV/PASV (true) or EPRT/PORT.
    bool Passive = true;
    /// Goes on from a partial local file (a download) or remote one (an upload).
    bool Resume = false;
    /// Replaces an existing target; without it (and without Resume) the transfer fails.
    bool Overwrite = true;
};

/// One event of the queue, delivered on the owner's thread by Poll() or Wait().
struct TransferEvent {
    /// What the event tells.
    enum class Kind {
        Progress, ///< bytes moved
        State,    ///< the state changed
    };
    /// The transfer's id, as Download() or Upload() gave it.
    std::uint64_t Id = 0;
    /// What the event tells.
    Kind Type = Kind::State;
    /// The transfer's state with this event.
    TransferState State = TransferState::Queued;
    /// The bytes of the file that are in place (a resumed transfer counts what it kept).
    std::uint64_t BytesDone = 0;
    /// The whole size when known, else -1.
    std::int64_t Total = -1;
    /// The try under way or last made, from 1.
    int Try = 0;
    /// For Failed (and a Retrying's reason): the error's number, as Error::Number() gives it.
    std::int32_t ErrorNumber = 0;
    /// The error's source, as Error::Source() gives it.
    std::string ErrorSource;
    /// The error's text, as Error::Description() gives it.
    std::string ErrorDescription;
};

/// A queue of transfers run by a driver thread of its own: at most MaxParallel at once and
/// MaxPerHost per server, connections and log-ins kept per server for its next transfer,
/// what the network broke tried again (resuming) up to MaxTries. No user code runs on the
/// queue's thread: events, prompts (credentials, an unknown SSH host key, through the dialog
/// backend) and the handler run on the owner's thread, inside Poll() and Wait().
class SKIFFLINE_EXPORT TransferQueue {
public:
    /// Starts the queue's thread.
    TransferQueue();
    /// Cancels every transfer and joins the thread; no descriptor or thread is left.
    ~TransferQueue();
    /// A queue is not copied: its thread and transfers are its own.
    TransferQueue(const TransferQueue&) = delete;
    /// A queue is not assigned.
    TransferQueue& operator=(const TransferQueue&) = delete;

    /// Queues a download of URL (http, https, ftp, ftpes, ftps, sftp) to LocalFileName; its id.
    std::uint64_t Download(const std::string& URL, const std::string& LocalFileName,
                           const TransferOptions& Options = {});
    /// Queues an upload of LocalFileName to URL; its id.
    std::uint64_t Upload(const std::string& LocalFileName, const std::string& URL,
                         const TransferOptions& Options = {});

    /// How many transfers run at once (default 4; at least 1); applies from the next start.
    void SetMaxParallel(int Count);
    /// How many transfers run at once.
    int MaxParallel() const;
    /// How many transfers run at once to one server (default 2; at least 1).
    void SetMaxPerHost(int Count);
    /// How many transfers run at once to one server.
    int MaxPerHost() const;
    /// How many tries a transfer gets in all (default 3; at least 1).
    void SetMaxTries(int Count);
    /// How many tries a transfer gets in all.
    int MaxTries() const;
    /// The connect, send and receive time-out of each try (default 30 s): a try that moves
    /// nothing for that long (or too little, see HTTP's time-outs) ends and is tried again.
    /// Applies to the tries started after it.
    void SetTimeout(std::chrono::milliseconds Timeout);
    std::chrono::milliseconds Timeout() const;

    /// Cancels one transfer, from any thread; it ends at once, its partial file kept.
    void Cancel(std::uint64_t Id);
    /// Cancels every transfer, from any thread.
    void CancelAll();
    /// Takes a transfer that has not started out of the queue; false when it had started.
    bool Remove(std::uint64_t Id);

    /// The handler of the queue's events, called only by Poll() and Wait().
    void SetEventHandler(std::function<void(const TransferEvent&)> Handler);
    /// Delivers the events pending now (and asks the prompts that wait); never blocks. The
    /// number of events delivered.
    int Poll();
    /// Delivers events until transfer Id (0: every transfer) has ended or Timeout passed;
    /// whether it ended.
    bool Wait(std::uint64_t Id, std::chrono::milliseconds Timeout);
    /// A descriptor that is readable while events are pending, for an event loop to watch
    /// (then call Poll()); the queue's own, never to be closed by the caller.
    int Descriptor() const;

    /// The state of a transfer now (Failed for an unknown id).
    TransferState State(std::uint64_t Id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Skiffline
