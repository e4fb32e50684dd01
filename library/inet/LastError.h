// Per-thread state of the Internet layer: the last-error code and the server's last reply.
#pragma once

#include <cstdint>
#include <string>

namespace Skiffline::inet {

// Records the reply that the next InternetGetLastResponseInfo on this thread returns.
void setLastResponse(std::uint32_t code, std::string text);

// Fails a layer call: sets the last-error code and returns false, for `return fail(12029);`.
bool fail(std::uint32_t code) noexcept;

// Fails a layer call with 12003 (the server refused with a reply) and records that reply.
bool failWithReply(std::uint32_t replyCode, std::string replyText);

} // namespace Skiffline::inet
