// A scripted HTTP/1.1 peer for engine tests: a loopback port served by a thread of the test,
// which takes one connection, reads the request (and its body, by its Content-Length), and
// answers in numbered steps - the status line, each header line, the blank line, each body
// piece. A fail count names the step at which the peer does its fault instead of the rest:
// after the first cut bytes of that step it closes the connection cleanly (a body short of
// its length), resets it (SO_LINGER 0, then close), or stops sending (a stall) until the
// client lets go. A test thus says which step fails rather than timing the fault.
//
// Every wait of the peer is bounded; the destructor ends the thread whatever it waits for.
#pragma once

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace SkifflineTest {

// The step at which an exchange fails, counted from 0 as the steps go by.
class FailCount {
public:
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

    explicit FailCount(std::size_t step = kNever) noexcept : m_step(step) {}
    // Counts one step; true when it is the one that fails.
    bool fails() noexcept { return m_count++ == m_step; }

private:
    std::size_t m_step;
    std::size_t m_count = 0;
};

enum class PeerFault {
    None,  // every step goes out, then the connection closes
    Close, // the connection ends cleanly at the step
    Reset, // the connection is reset at the step
    Stall, // nothing more is sent at the step; the connection stays open
};

class ScriptedPeer {
public:
    struct Plan {
        std::vector<std::string> steps;
        PeerFault fault = PeerFault::None;
        std::size_t step = FailCount::kNever; // where the fault happens
        std::size_t cut = 0;                  // bytes of that step that go out before it
        // A peer that must have served its exchange before this one answers (bounded wait).
        const ScriptedPeer* after = nullptr;
    };

    explicit ScriptedPeer(Plan plan) : m_plan(std::move(plan))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || m_stop < 0 ||
            ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listen, 4) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            closeAll();
            throw std::runtime_error("no loopback port for the scripted peer");
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedPeer()
    {
        const std::uint64_t one = 1;
        (void)!::write(m_stop, &one, sizeof one);
        m_thread.join();
        closeAll();
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::string url(const std::string& path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // The request was read (before any of the answer went out).
    bool requestRead() const noexcept { return m_requestRead.load(std::memory_order_acquire); }
    // The request's body as the peer read it; read once requestRead() holds.
    const std::string& requestBody() const noexcept { return m_requestBody; }
    // The peer has done all it was told, and the client's end has the bytes (and the end of
    // the stream) that went out; a stalled peer says so while it waits for the client.
    bool served() const noexcept { return m_served.load(std::memory_order_acquire); }

private:
    static constexpr auto kWaitLimit = std::chrono::seconds(10);
    using Clock = std::chrono::steady_clock;

    // Waits for events on fd, or the stop; false on the stop or past the deadline.
    bool waitFor(int fd, short events, Clock::time_point deadline) const
    {
        while (Clock::now() < deadline) {
            pollfd fds[2] = {{fd, events, 0}, {m_stop, POLLIN, 0}};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            const auto ms = static_cast<int>(std::max<long long>(left.count(), 1));
            const int ready = ::poll(fds, 2, ms);
            if (ready < 0 && errno != EINTR)
                return false;
            if (fds[1].revents)
                return false;
            if (fds[0].revents)
                return true;
        }
        return false;
    }

    // Reads what is there into into; false at the end of the stream, an error or the stop.
    bool readSome(int fd, std::string& into, Clock::time_point deadline) const
    {
        if (!waitFor(fd, POLLIN, deadline))
            return false;
        char piece[4096];
        const auto n = ::recv(fd, piece, sizeof piece, 0);
        if (n <= 0)
            return false;
        into.append(piece, static_cast<std::size_t>(n));
        return true;
    }

    bool sendAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) const
    {
        while (size > 0) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
            const auto n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    static std::size_t contentLength(const std::string& head)
    {
        std::string lower(head);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
    }

    void readRequest(int fd, Clock::time_point deadline)
    {
        std::string bytes;
        std::size_t end;
        while ((end = bytes.find("\r\n\r\n")) == std::string::npos)
            if (!readSome(fd, bytes, deadline))
                return;
        const std::size_t length = contentLength(bytes.substr(0, end + 2));
        m_requestBody = bytes.substr(end + 4);
        while (m_requestBody.size() < length && readSome(fd, m_requestBody, deadline)) {
        }
    }

    // Until the bytes sent are acknowledged, so that a reset loses none of them.
    static void drain(int fd, Clock::time_point deadline)
    {
        int unsent = 0;
        while (::ioctl(fd, SIOCOUTQ, &unsent) == 0 && unsent > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    bool waitUntilServed(const ScriptedPeer& other, Clock::time_point deadline) const
    {
        while (!other.served()) {
            pollfd stop{m_stop, POLLIN, 0};
            if (::poll(&stop, 1, 1) != 0 || Clock::now() >= deadline)
                return false;
        }
        return true;
    }

    void serve()
    {
        const auto deadline = Clock::now() + kWaitLimit;
        if (!waitFor(m_listen, POLLIN, deadline))
            return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        readRequest(fd, deadline);
        m_requestRead.store(true, std::memory_order_release);
        if (m_plan.after && !waitUntilServed(*m_plan.after, deadline)) {
            ::close(fd);
            return;
        }
        FailCount count(m_plan.step);
        PeerFault fault = PeerFault::None;
        for (const auto& step : m_plan.steps) {
            if (count.fails()) {
                sendAll(fd, step.data(), std::min(m_plan.cut, step.size()), deadline);
                fault = m_plan.fault;
                break;
            }
            if (!sendAll(fd, step.data(), step.size(), deadline))
                break;
        }
        // What went out has arrived before the end (or the fault) that follows it.
        drain(fd, deadline);
        switch (fault) {
        case PeerFault::Reset: {
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            break;
        }
        case PeerFault::Stall: {
            m_served.store(true, std::memory_order_release);
            // Until the client closes its end.
            std::string ignored;
            while (readSome(fd, ignored, deadline)) {
            }
            break;
        }
        case PeerFault::None:
        case PeerFault::Close:
            // The end of the stream has arrived too when served() says so.
            ::shutdown(fd, SHUT_WR);
            drain(fd, deadline);
            break;
        }
        m_served.store(true, std::memory_order_release);
        ::close(fd);
    }

    void closeAll() noexcept
    {
        if (m_listen >= 0)
            ::close(m_listen);
        if (m_stop >= 0)
            ::close(m_stop);
        m_listen = m_stop = -1;
    }

    Plan m_plan;
    int m_listen = -1;
    int m_stop = -1;
    std::uint16_t m_port = 0;
    std::string m_requestBody;
    std::atomic<bool> m_requestRead{false};
    std::atomic<bool> m_served{false};
    std::thread m_thread;
};

} // namespace SkifflineTest
