/*
 * Serves TCP connections on a loopback port from one detached thread: accept, copy the current
 * conversation, run it, close the socket. The mutex guards the conversation and the busy flag,
 * which the target's thread and the serving thread share; the listener and the port are set before
 * that thread starts and only read afterwards. The conversation is picked up after each accept, so
 * a target sets it before it connects. The static socket helpers keep no state and work on
 * whatever socket they are given.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace SkifflineFuzz {

namespace {

// Waits until socket is readable; false on time-out or error.
bool waitReadable(int socket, std::chrono::milliseconds timeout)
{
    // poll also counts a hang-up or a socket error as ready, so true does not promise data; the
    // recv that follows tells which it was.
    pollfd ready{socket, POLLIN, 0};
    return ::poll(&ready, 1, static_cast<int>(timeout.count())) == 1;
}

} // namespace

LoopbackPeer& LoopbackPeer::instance()
{
    // Never destroyed: the thread serves until the process ends.
    static LoopbackPeer* peer = new LoopbackPeer();
    return *peer;
}

LoopbackPeer::LoopbackPeer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below writes the chosen one back into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 64) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("loopback peer");
        std::abort();
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    m_thread.detach();
}

void LoopbackPeer::setConversation(Conversation conversation)
{
    std::lock_guard lock(m_mutex);
    m_conversation = std::move(conversation);
}

void LoopbackPeer::waitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // One flag is enough because connections are served one after another. The caller gets no sign
    // of whether the peer went idle or the limit ran out.
    m_idle.wait_for(lock, limit, [this] { return !m_busy; });
}

std::size_t LoopbackPeer::foreignDescriptors() const
{
    std::size_t count = 0;
    std::error_code error;
    // If the directory cannot be opened, the loop has no entries and the count is 0.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int descriptor = std::atoi(entry.path().filename().c_str());
        struct stat status {};
        if (::fstat(descriptor, &status) != 0)
            continue; // the directory listing's own descriptor, closed by now
        if (S_ISSOCK(status.st_mode)) {
            sockaddr_in local{};
            socklen_t length = sizeof local;
            // An accepted socket has the same local port as its listener, so this one comparison
            // recognizes both; a client's socket to the peer has that port only as its remote end
            // and is counted.
            const bool mine = ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
                              local.sin_family == AF_INET && ntohs(local.sin_port) == m_port;
            count += mine ? 0 : 1;
        } else if (S_ISFIFO(status.st_mode)) {
            ++count;
        } else {
            // Event descriptors are anonymous inodes; regular files (a random source, a
            // certificate store read once) are a library's lasting state, not a connection's.
            std::error_code ignored;
            count += std::filesystem::read_symlink(entry.path(), ignored).native().starts_with("anon_inode:") ? 1 : 0;
        }
    }
    return count;
}

void LoopbackPeer::serve()
{
    for (;;) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        Conversation conversation;
        {
            std::lock_guard lock(m_mutex);
            m_busy = true;
            // The copy lets the conversation run without the lock, and keeps what it captured
            // alive even if the target sets another one meanwhile.
            conversation = m_conversation;
        }
        if (conversation)
            conversation(socket);
        ::close(socket);
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

std::string LoopbackPeer::readUntil(int socket, std::string_view marker, std::size_t limit,
                                    std::chrono::milliseconds timeout)
{
    std::string text;
    char byte = 0;
    // One byte at a time: what follows the marker belongs to the next step of the talk.
    while (text.size() < limit && !(text.size() >= marker.size() && text.ends_with(marker))) {
        if (!waitReadable(socket, timeout) || ::recv(socket, &byte, 1, 0) != 1)
            break;
        text += byte;
    }
    return text;
}

std::string LoopbackPeer::readCount(int socket, std::size_t count,
                                    std::chrono::milliseconds timeout)
{
    std::string text;
    char buffer[4096];
    while (text.size() < count) {
        if (!waitReadable(socket, timeout))
            break;
        // The min keeps bytes beyond count in the socket: for a count of 5000, a first read of
        // 4096 leaves at most 904 for the next.
        const auto n = ::recv(socket, buffer, std::min(sizeof buffer, count - text.size()), 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

bool LoopbackPeer::writeAll(int socket, std::string_view data)
{
    while (!data.empty()) {
        // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which by
        // default ends the process. send may take only part of the data, hence the loop.
        const auto n = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void LoopbackPeer::finish(int socket, std::chrono::milliseconds timeout)
{
    ::shutdown(socket, SHUT_WR);
    char buffer[4096];
    while (waitReadable(socket, timeout) && ::recv(socket, buffer, sizeof buffer, 0) > 0) {
    }
}

} // namespace SkifflineFuzz
