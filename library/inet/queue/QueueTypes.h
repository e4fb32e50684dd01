// What the queue's engine and its owner pass between them: a job as the owner asked for it,
// the states a job goes through, and the events the engine hands to the owner's thread.
#pragma once

#include "../Status.h"

#include <cstdint>
#include <string>

namespace Skiffline::inet {

// In the order of the public TransferState.
enum class JobState : std::uint8_t { Queued, Running, Retrying, Done, Failed, Cancelled };

inline bool ended(JobState state) noexcept
{
    return state == JobState::Done || state == JobState::Failed || state == JobState::Cancelled;
}

struct JobSpec {
    bool upload = false;
    std::string url;
    std::string localFile;
    std::string userName;
    std::string password;
    bool passive = true;
    bool resume = false;
    bool overwrite = true;
};

struct QueueEvent {
    std::uint64_t id = 0;
    bool progress = false; // else a change of state
    JobState state = JobState::Queued;
    std::uint64_t bytesDone = 0;
    std::int64_t total = -1;
    int tryNumber = 0;
    // For Failed, and the reason of a Retrying.
    std::uint32_t code = 0;
    std::string replyText; // the server's words for a 12003, else empty
};

// What the owner's user is asked for a job, which waits for the answer: whether to trust an
// SSH host key that no known_hosts line records, or credentials for a server's (or proxy's)
// challenge.
struct Question {
    enum class Kind : std::uint8_t { HostKey, Credentials };
    std::uint64_t id = 0; // the job that waits for the answer
    Kind kind = Kind::HostKey;
    std::string host;
    std::uint16_t port = 0;
    // HostKey: the key as it names itself, its fingerprint and its blob (SSH's wire form).
    std::string keyType;
    std::string fingerprint;
    std::string blob;
    // Credentials: the challenge's realm, and whether a proxy asks.
    std::string realm;
    bool proxy = false;
};

struct Answer {
    bool yes = false; // trusted, or credentials given
    std::string userName;
    std::string password;
};

} // namespace Skiffline::inet
