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
    /// The log-in's user name; empty: anonymous FTP, the local user over SFTP, none over HTTP.
    std::string UserName;
    /// The log-in's password; empty over SFTP: the SSH agent or ~/.ssh's key.
    std::string Password;
    /// FTP's data connections by EPSV/PASV (true) or EPRT/PORT.
    bool Passive = true;
    /// Goes on from a partial local file (a download) or remote one (an upload).
    bool Resume = false;
    /// Replaces an existing local file of a download; without it (and without Resume) the
    /// download fails with 80 and leaves the file as it was. An upload always replaces.
    bool Overwrite = true;
};

/// One event of the queue, delivered on the owner's thread by Poll() or Wait().
struct TransferEvent {
    /// What the event tells.
    enum class Kind {
        Progress, ///< bytes moved
        State,    ///< the state changed
    };
    /// The transfer's id, as Download() or Upload() returned it.
    std::uint64_t Id = 0;
    /// Progress or a change of state.
    Kind Type = Kind::State;
    /// The state the transfer is in (Running for a Progress event).
    TransferState State = TransferState::Queued;
    /// The bytes the local file (a download) or the server (an upload) holds.
    std::uint64_t BytesDone = 0;
    /// The whole size when known, else -1.
    std::int64_t Total = -1;
    /// The try under way or last made, from 1.
    int Try = 0;
    /// For Failed (and a Retrying's reason): the error's number as Error would carry it.
    std::int32_t ErrorNumber = 0;
    /// The error's source: "TransferQueue -- Download" or "TransferQueue -- Upload".
    std::string ErrorSource;
    /// The error's text: the library's message, or the server's reply for 12003.
    std::string ErrorDescription;
};

/// A queue of transfers run by a driver thread of its own: at most MaxParallel at once and
/// MaxPerHost per server, connections and log-ins kept per server for its next transfer
/// (over FTP with TLS each data connection resumes the TLS session of its own control
/// connection, as servers that insist on it require), what the network broke (a reset, a
/// stall past the time-out, a cut body, a 421) tried again, resuming, up to MaxTries; what the
/// server refused (404, 550, a log-in, a certificate, a host key) fails at once, and a short
/// body never ends Done. No user code runs on the queue's thread: events, the handler and the
/// prompts (an unknown SSH host key, credentials for a 401 or 407, through the owner thread's
/// dialog backend; that transfer waits for the answer while the others go on) run on the
/// owner's thread, inside Poll() and Wait(); a cancelled prompt fails its transfer with the
/// refusal (12003). An error's source is "TransferQueue -- Download" or "TransferQueue -- Upload".
class SKIFFLINE_EXPORT TransferQueue {
public:
    /// Starts the queue's thread.
    TransferQueue();
    /// Cancels every transfer and joins the thread; no descriptor or thread is left.
    ~TransferQueue();
    /// Not copyable: a queue owns its thread and its transfers.
    TransferQueue(const TransferQueue&) = delete;
    /// Not assignable, as it is not copyable.
    TransferQueue& operator=(const TransferQueue&) = delete;

    /// Queues a download of URL (http, https, ftp, ftpes, ftps, sftp) to LocalFileName; its id.
    std::uint64_t Download(const std::string& URL, const std::string& LocalFileName,
                           const TransferOptions& Options = {});
    /// Queues an upload of LocalFileName to URL; its id.
    std::uint64_t Upload(const std::string& LocalFileName, const std::string& URL,
                         const TransferOptions& Options = {});

    /// Sets how many transfers run at once (default 4, at least 1); applies to the transfers
    /// started after it.
    void SetMaxParallel(int Count);
    /// How many transfers run at once.
    int MaxParallel() const;
    /// Sets how many transfers run at once per server, by scheme, host and port (default 2, at
    /// least 1).
    void SetMaxPerHost(int Count);
    /// How many transfers run at once per server.
    int MaxPerHost() const;
    /// Sets how many tries a transfer gets when the network breaks it (default 3, at least 1).
    void SetMaxTries(int Count);
    /// How many tries a transfer gets.
    int MaxTries() const;
    /// The connect, send and receive time-out of each try (default 30 s): a try that moves
    /// nothing for that long (or too little, see HTTP's time-outs) ends and is tried again.
    /// Applies to the tries started after it.
    void SetTimeout(std::chrono::milliseconds Timeout);
    /// The time-out of each try.
    std::chrono::milliseconds Timeout() const;

    /// Cancels one transfer, from any thread; it ends at once, its partial file kept.
    void Cancel(std::uint64_t Id);
    /// Cancels every transfer, from any thread.
    void CancelAll();
    /// Takes a transfer that has not started out of the queue; false when it had started.
    bool Remove(std::uint64_t Id);

    /// The handler of the queue's events, called only by Poll() and Wait(). One that throws
    /// leaves the events after its own for the next call.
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
