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

// An SSH host key that no known_hosts line records, which the owner's user is asked about.
struct HostKeyQuestion {
    std::uint64_t id = 0; // the job that waits for the answer
    std::string host;
    std::uint16_t port = 0;
    std::string keyType;
    std::string fingerprint;
    std::string blob; // the key in SSH's wire form
};

} // namespace Skiffline::inet
