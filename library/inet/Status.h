// The outcome of an operation of the layer, as a value: success, or an Internet code with the
// server's reply that goes with it (a refusal's 12003, a refused log-in's 12015). The layer's
// entry points turn it into the calling thread's last error with report().
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Skiffline::inet {

struct ServerReply {
    std::uint32_t code = 0;
    std::string text;
};

class [[nodiscard]] Status {
public:
    // Success.
    Status() = default;
    static Status error(std::uint32_t code) { return Status(code, std::nullopt); }
    // 12003: the server refused, with this reply.
    static Status refused(std::uint32_t replyCode, std::string replyText);
    // code, with the server's reply that explains it.
    static Status withReply(std::uint32_t code, ServerReply reply)
    {
        return Status(code, std::move(reply));
    }

    bool ok() const noexcept { return m_code == 0; }
    explicit operator bool() const noexcept { return ok(); }
    std::uint32_t code() const noexcept { return m_code; }
    const std::optional<ServerReply>& reply() const noexcept { return m_reply; }

    // For an entry point: sets the calling thread's last error (and the reply that
    // InternetGetLastResponseInfo gives) from a failure; whether this is a success.
    bool report() const;

private:
    Status(std::uint32_t code, std::optional<ServerReply> reply)
        : m_code(code), m_reply(std::move(reply))
    {
    }

    std::uint32_t m_code = 0;
    std::optional<ServerReply> m_reply;
};

} // namespace Skiffline::inet
