// A peer for the fuzz targets that talk to the layer over the network: one listening socket
// on 127.0.0.1 for the whole run, and one thread that accepts the connections one at a time
// and hands each to the conversation the target set. Every wait is bounded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace SkifflineFuzz {

class LoopbackPeer {
public:
    // The conversation on one accepted connection; the peer closes the socket after it.
    using Conversation = std::function<void(int socket)>;

    // The peer of the whole run, listening from the first call on. It lives until the
    // process ends.
    static LoopbackPeer& instance();

    std::uint16_t port() const noexcept { return m_port; }
    // Sets the conversation for the connections that follow.
    void setConversation(Conversation conversation);
    // Waits (bounded by limit) until no connection is being served.
    void waitIdle(std::chrono::milliseconds limit);
    // How many sockets, pipes and event descriptors the process holds besides the peer's own
    // (its listening socket and the connections it accepted): what the code under test keeps
    // open.
    std::size_t foreignDescriptors() const;

    // Bytes from socket until text ends with marker, at most limit bytes, each wait bounded
    // by timeout; what came, possibly without the marker when the peer stopped early.
    static std::string readUntil(int socket, std::string_view marker, std::size_t limit,
                                 std::chrono::milliseconds timeout);
    // Up to count bytes, each wait bounded by timeout.
    static std::string readCount(int socket, std::size_t count, std::chrono::milliseconds timeout);
    // Writes all of data unless the other side has gone; false then.
    static bool writeAll(int socket, std::string_view data);
    // Ends the sending side and reads until the other side closes (bounded by timeout), so
    // that closing does not reset the connection under bytes not yet read.
    static void finish(int socket, std::chrono::milliseconds timeout);

private:
    LoopbackPeer();
    void serve();

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    Conversation m_conversation;
    bool m_busy = false;
    std::thread m_thread;
};

} // namespace SkifflineFuzz
