// The benchmark's long link: a loopback TCP relay that holds every byte a fixed time in each
// direction before it passes it on, so that a round trip through it costs twice that time.
//
// Usage:
//   skiffline_delay_relay --to PORT --delay-ms MS --port-file FILE [--ftp] [--log FILE]
//
// It listens on 127.0.0.1 (a free port, written to FILE once it listens) and forwards each
// connection it accepts to 127.0.0.1:PORT, both directions, until both are closed.
//
// Timing. A byte read at time t from one side is written to the other at t + MS (never
// earlier, at most a quarter of a millisecond later: bytes read close together travel
// together). A connection also pays its handshake: on a real link a client's first byte could
// leave only one round trip after its connect began, and the server's only when the client's
// last handshake packet reached it, half a round trip later. So for a connection accepted at
// time T the client's bytes count as sent at T + 2 MS at the earliest, the server's at T + 3 MS:
// an HTTP request answered at once arrives back at T + 4 MS, two round trips, as on a real link;
// an FTP server's greeting too. End of stream (a shutdown or close) travels the same way.
//
// Bandwidth is not limited: the relay reads whatever arrives (up to 256 MiB queued per
// direction), in blocks of up to 256 KiB straight into its queue, and writes each block out
// when it is due, with no per-byte work.
//
// With --ftp every connection is an FTP control connection: the server's 227 and 229 replies
// (passive mode) are rewritten to name a listener of the relay's own, made for that reply,
// which takes one connection (within 60 s) and forwards it, delayed the same way, to the data
// port the server named. The address of a 227 is kept: clients connect to the control
// connection's peer (curl with --ftp-skip-pasv-ip). Active mode (PORT, EPRT) is not relayed.
//
// --log FILE appends one line per event, flushed at once: connections accepted and closed
// (with their byte counts) and, with --ftp, every command a client sent (PASS's argument
// hidden), which the benchmark counts.
//
// It runs until it is stopped (SIGTERM); it serves only 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr std::size_t kBlock = 256 * 1024;           // a queue block's capacity
constexpr std::size_t kMinRoom = 16 * 1024;          // below this a new block is begun
constexpr std::size_t kMaxQueued = 256u * 1024 * 1024; // per direction; then reading pauses
constexpr auto kTogether = microseconds(250);         // bytes read this close share a block
constexpr auto kDataListenerLife = std::chrono::seconds(60);
constexpr int kReadsPerWakeup = 16;

Clock::duration g_delay;
FILE* g_log = nullptr;
const Time g_started = Clock::now();
int g_epoll = -1;

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "skiffline_delay_relay: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void logLine(const char* format, ...)
{
    if (!g_log)
        return;
    const double seconds = std::chrono::duration<double>(Clock::now() - g_started).count();
    std::fprintf(g_log, "%.6f ", seconds);
    va_list args;
    va_start(args, format);
    std::vfprintf(g_log, format, args);
    va_end(args);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

void setNoDelay(int fd)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on 127.0.0.1:port (0: a free one); its port through *bound.
int listenOn(int port, int* bound)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 128) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *bound = ntohs(address.sin_port);
    return fd;
}

struct Block {
    std::unique_ptr<char[]> bytes{new char[kBlock]};
    std::size_t size = 0, sent = 0;
    Time first, due; // the due time of its first byte and of its last
};

enum class Kind { plain, control, data };

struct Pair;

// One direction of a connection: read from `from`, queued, written to `to` when due.
struct Flow {
    Pair* pair = nullptr;
    bool upstream = false; // client to server
    int from = -1, to = -1;
    Time earliest;         // the sender's bytes count as sent no earlier than this
    std::deque<Block> queue;
    std::size_t queued = 0, total = 0;
    bool eof = false;      // the sender ended its stream, at eofDue for the receiver
    Time eofDue;
    bool shut = false;     // the end was passed on
    bool broken = false;   // the receiver is gone: nothing more is passed on
    bool blocked = false;  // waiting for `to` to take more
    std::string line;      // FTP control: the unfinished line

    bool reading() const { return !eof && !broken && queued < kMaxQueued; }
    bool finished() const { return broken || shut; }
    Time dueNow(Time now) const { return std::max(now, earliest) + g_delay; }
};

struct Pair {
    int id = 0;
    Kind kind = Kind::plain;
    int client = -1, server = -1;
    bool connecting = false;
    Flow up, down;
};

struct Listener {
    int fd = -1;
    int target = 0; // the server's port
    Kind kind = Kind::plain;
    std::optional<Time> expires; // a data listener's end, unused
};

struct Registration {
    Pair* pair = nullptr;
    Listener* listener = nullptr;
    std::uint32_t events = 0;
    bool added = false;
};

std::list<Pair> g_pairs;
std::list<Listener> g_listeners;
std::unordered_map<int, Registration> g_registry;
int g_nextId = 1;

void watch(int fd, std::uint32_t events)
{
    Registration& r = g_registry[fd];
    if (r.added && r.events == events)
        return;
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    if (events == 0) {
        if (r.added)
            epoll_ctl(g_epoll, EPOLL_CTL_DEL, fd, nullptr);
        r.added = false;
    } else if (epoll_ctl(g_epoll, r.added ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0) {
        die("epoll_ctl");
    } else {
        r.added = true;
    }
    r.events = events;
}

// What each of a pair's sockets waits for now. A socket that waits for nothing is taken out
// of the epoll set, so that a hung-up socket does not wake the loop again and again.
void updateInterest(Pair& p)
{
    std::uint32_t client = 0, server = 0;
    if (p.up.reading())
        client |= EPOLLIN;
    if (p.down.blocked)
        client |= EPOLLOUT;
    if (p.connecting) {
        server = EPOLLOUT;
    } else {
        if (p.down.reading())
            server |= EPOLLIN;
        if (p.up.blocked)
            server |= EPOLLOUT;
    }
    watch(p.client, client);
    watch(p.server, server);
}

// Appends bytes read at `now` to the flow's queue.
void enqueue(Flow& f, const char* data, std::size_t size, Time now)
{
    const Time due = f.dueNow(now);
    while (size > 0) {
        if (f.queue.empty() || kBlock - f.queue.back().size < kMinRoom ||
            due - f.queue.back().first > kTogether) {
            f.queue.emplace_back();
            f.queue.back().first = due;
        }
        Block& b = f.queue.back();
        const std::size_t n = std::min(size, kBlock - b.size);
        std::memcpy(b.bytes.get() + b.size, data, n);
        b.size += n;
        b.due = due;
        f.queued += n;
        f.total += n;
        data += n;
        size -= n;
    }
}

void endOfStream(Flow& f, Time now)
{
    f.eof = true;
    f.eofDue = f.dueNow(now);
}

// FTP control, client to server: each command is logged.
void logCommands(Flow& f, const char* data, std::size_t size)
{
    f.line.append(data, size);
    std::size_t start = 0;
    for (std::size_t end; (end = f.line.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string command = f.line.substr(start, end - start);
        if (!command.empty() && command.back() == '\r')
            command.pop_back();
        if (command.size() >= 4 && strncasecmp(command.c_str(), "PASS", 4) == 0)
            command = "PASS ***";
        logLine("conn=%d command %s", f.pair->id, command.c_str());
    }
    f.line.erase(0, start);
    if (f.line.size() > 8192) // no command is that long: not FTP, stop looking
        f.line.clear();
}

Listener* addListener(int target, Kind kind, std::optional<Time> expires);

// FTP control, server to client: a passive-mode reply is made to name a relay listener that
// forwards to the server's data port. Returns the reply as it is to be passed on.
std::string rewritePassive(const std::string& reply, int pairId, Time now)
{
    int serverPort = -1;
    std::size_t begin = 0, end = 0;
    if (reply.rfind("229 ", 0) == 0) {
        // 229 Entering Extended Passive Mode (|||port|)
        begin = reply.find("(|||");
        end = begin == std::string::npos ? begin : reply.find("|)", begin + 4);
        if (end != std::string::npos) {
            begin += 4;
            serverPort = std::atoi(reply.substr(begin, end - begin).c_str());
        }
    } else if (reply.rfind("227 ", 0) == 0) {
        // 227 Entering Passive Mode (h1,h2,h3,h4,p1,p2): the last two numbers are the port.
        const std::size_t open = reply.find('(');
        const std::size_t close = open == std::string::npos ? open : reply.find(')', open);
        if (close != std::string::npos) {
            const std::size_t second = reply.rfind(',', close);
            const std::size_t first = second == std::string::npos || second <= open
                                          ? std::string::npos
                                          : reply.rfind(',', second - 1);
            if (first != std::string::npos && first > open) {
                const int high = std::atoi(reply.substr(first + 1, second - first - 1).c_str());
                const int low = std::atoi(reply.substr(second + 1, close - second - 1).c_str());
                serverPort = high * 256 + low;
                begin = first + 1;
                end = close;
            }
        }
    }
    if (serverPort <= 0 || serverPort > 65535)
        return reply;
    Listener* l = addListener(serverPort, Kind::data, now + kDataListenerLife);
    if (!l)
        return reply;
    int relayPort = 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(l->fd, reinterpret_cast<sockaddr*>(&address), &length);
    relayPort = ntohs(address.sin_port);
    const std::string port = reply[0] == '2' && reply[2] == '9'
                                 ? std::to_string(relayPort)
                                 : std::to_string(relayPort / 256) + "," +
                                       std::to_string(relayPort % 256);
    logLine("conn=%d passive %.3s server port %d, relay port %d", pairId, reply.c_str(),
            serverPort, relayPort);
    return reply.substr(0, begin) + port + reply.substr(end);
}

void passReplies(Flow& f, const char* data, std::size_t size, Time now, bool atEnd)
{
    f.line.append(data, size);
    std::string out;
    std::size_t start = 0;
    for (std::size_t end; (end = f.line.find('\n', start)) != std::string::npos; start = end + 1)
        out += rewritePassive(f.line.substr(start, end + 1 - start), f.pair->id, now);
    f.line.erase(0, start);
    if (atEnd || f.line.size() > 8192) { // an unfinished line is passed on as it is
        out += f.line;
        f.line.clear();
    }
    if (!out.empty())
        enqueue(f, out.data(), out.size(), now);
}

void readFlow(Flow& f, Time now)
{
    const bool control = f.pair->kind == Kind::control;
    for (int i = 0; i < kReadsPerWakeup && f.reading(); ++i) {
        if (control) {
            char buffer[16384];
            const ssize_t n = read(f.from, buffer, sizeof buffer);
            if (n > 0) {
                if (f.upstream) {
                    logCommands(f, buffer, static_cast<std::size_t>(n));
                    enqueue(f, buffer, static_cast<std::size_t>(n), now);
                } else {
                    passReplies(f, buffer, static_cast<std::size_t>(n), now, false);
                }
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (!f.upstream)
                passReplies(f, nullptr, 0, now, true);
            endOfStream(f, now);
            return;
        }
        // Straight into the queue's last block while it has room and its bytes are due at
        // about the same time; else into a new block.
        const Time due = f.dueNow(now);
        if (f.queue.empty() || kBlock - f.queue.back().size < kMinRoom ||
            due - f.queue.back().first > kTogether) {
            f.queue.emplace_back();
            f.queue.back().first = due;
        }
        Block& b = f.queue.back();
        const ssize_t n = read(f.from, b.bytes.get() + b.size, kBlock - b.size);
        if (n > 0) {
            b.size += static_cast<std::size_t>(n);
            b.due = due;
            f.queued += static_cast<std::size_t>(n);
            f.total += static_cast<std::size_t>(n);
            continue;
        }
        if (b.size == 0)
            f.queue.pop_back();
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        endOfStream(f, now); // an orderly end or a reset: the end is passed on either way
        return;
    }
}

// Writes what is due; passes the end on once everything before it is written.
void deliver(Flow& f, Time now)
{
    if (f.broken || f.blocked || f.pair->connecting)
        return;
    while (!f.queue.empty() && f.queue.front().due <= now) {
        Block& b = f.queue.front();
        const ssize_t n = send(f.to, b.bytes.get() + b.sent, b.size - b.sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                f.blocked = true;
                return;
            }
            f.broken = true;
            f.queue.clear();
            f.queued = 0;
            return;
        }
        b.sent += static_cast<std::size_t>(n);
        f.queued -= static_cast<std::size_t>(n);
        if (b.sent == b.size)
            f.queue.pop_front();
    }
    if (f.queue.empty() && f.eof && !f.shut && f.eofDue <= now) {
        shutdown(f.to, SHUT_WR);
        f.shut = true;
    }
}

// The earliest time at which the flow has something to do, if it waits for time.
std::optional<Time> nextDue(const Flow& f)
{
    if (f.broken || f.blocked || f.pair->connecting)
        return std::nullopt;
    if (!f.queue.empty())
        return f.queue.front().due;
    if (f.eof && !f.shut)
        return f.eofDue;
    return std::nullopt;
}

void closePair(std::list<Pair>::iterator p)
{
    logLine("conn=%d close up=%zu down=%zu", p->id, p->up.total, p->down.total);
    for (const int fd : {p->client, p->server}) {
        if (fd < 0)
            continue;
        watch(fd, 0);
        g_registry.erase(fd);
        close(fd);
    }
    g_pairs.erase(p);
}

Listener* addListener(int target, Kind kind, std::optional<Time> expires)
{
    int port = 0;
    const int fd = listenOn(0, &port);
    if (fd < 0)
        return nullptr;
    g_listeners.push_back(Listener{fd, target, kind, expires});
    Listener* l = &g_listeners.back();
    g_registry[fd].listener = l;
    watch(fd, EPOLLIN);
    return l;
}

void dropListener(Listener* l)
{
    watch(l->fd, 0);
    g_registry.erase(l->fd);
    close(l->fd);
    g_listeners.remove_if([l](const Listener& x) { return &x == l; });
}

void acceptOn(Listener* l, Time now)
{
    for (;;) {
        const int client = accept4(l->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            return; // EAGAIN, or a connection that went before it was taken
        setNoDelay(client);
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (server < 0) {
            close(client);
            continue;
        }
        setNoDelay(server);
        const sockaddr_in target = loopback(l->target);
        const int rc = connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        if (rc != 0 && errno != EINPROGRESS) {
            logLine("conn=- refused by port %d: %s", l->target, std::strerror(errno));
            close(server);
            close(client);
            continue;
        }
        Pair& p = g_pairs.emplace_back();
        p.id = g_nextId++;
        p.kind = l->kind;
        p.client = client;
        p.server = server;
        p.connecting = rc != 0;
        p.up.pair = p.down.pair = &p;
        p.up.upstream = true;
        p.up.from = p.down.to = client;
        p.up.to = p.down.from = server;
        p.up.earliest = now + 2 * g_delay;
        p.down.earliest = now + 3 * g_delay;
        g_registry[client].pair = &p;
        g_registry[server].pair = &p;
        logLine("conn=%d accept %s port %d", p.id,
                p.kind == Kind::control ? "control" : p.kind == Kind::data ? "data" : "plain",
                l->target);
        updateInterest(p);
        if (l->kind == Kind::data) { // a data listener takes one connection
            dropListener(l);
            return;
        }
    }
}

void onEvent(int fd, std::uint32_t events, Time now)
{
    const auto found = g_registry.find(fd);
    if (found == g_registry.end())
        return;
    if (Listener* l = found->second.listener) {
        acceptOn(l, now);
        return;
    }
    Pair& p = *found->second.pair;
    const bool trouble = events & (EPOLLHUP | EPOLLERR);
    if (fd == p.server && p.connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0 && !trouble) {
            p.connecting = false;
        } else {
            logLine("conn=%d connect failed: %s", p.id, std::strerror(error ? error : EIO));
            p.connecting = false;
            p.up.broken = p.down.broken = true;
            p.up.queue.clear();
            p.up.queued = 0;
            p.down.eof = true;
        }
        updateInterest(p);
        return;
    }
    Flow& reader = fd == p.client ? p.up : p.down;
    Flow& writer = fd == p.client ? p.down : p.up;
    if ((events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) && writer.blocked)
        writer.blocked = false; // deliver() finds out whether it may go on
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && reader.reading())
        readFlow(reader, now);
    updateInterest(p);
}

void usage()
{
    std::fprintf(stderr, "usage: skiffline_delay_relay --to PORT --delay-ms MS --port-file FILE "
                         "[--ftp] [--log FILE]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    int target = 0;
    double delayMs = -1;
    const char* portFile = nullptr;
    const char* logFile = nullptr;
    bool ftp = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--to" && hasValue)
            target = std::atoi(argv[++i]);
        else if (arg == "--delay-ms" && hasValue)
            delayMs = std::atof(argv[++i]);
        else if (arg == "--port-file" && hasValue)
            portFile = argv[++i];
        else if (arg == "--log" && hasValue)
            logFile = argv[++i];
        else if (arg == "--ftp")
            ftp = true;
        else
            usage();
    }
    if (target <= 0 || target > 65535 || delayMs < 0 || !portFile)
        usage();
    g_delay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(delayMs));
    std::signal(SIGPIPE, SIG_IGN);
    if (logFile && !(g_log = std::fopen(logFile, "a")))
        die(logFile);

    g_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (g_epoll < 0)
        die("epoll_create1");
    int port = 0;
    const int fd = listenOn(0, &port);
    if (fd < 0)
        die("listen");
    g_listeners.push_back(Listener{fd, target, ftp ? Kind::control : Kind::plain, std::nullopt});
    g_registry[fd].listener = &g_listeners.back();
    watch(fd, EPOLLIN);
    {
        const std::string temporary = std::string(portFile) + ".new";
        FILE* out = std::fopen(temporary.c_str(), "w");
        if (!out || std::fprintf(out, "%d\n", port) < 0 || std::fclose(out) != 0 ||
            std::rename(temporary.c_str(), portFile) != 0)
            die(portFile);
    }
    logLine("listening on port %d for port %d, delay %.3f ms each way%s", port, target, delayMs,
            ftp ? ", FTP" : "");

    bool precise = true; // epoll_pwait2 (ns timeouts); epoll_wait rounds up to milliseconds
    epoll_event events[64];
    for (;;) {
        std::optional<Time> wake;
        auto consider = [&](std::optional<Time> t) {
            if (t && (!wake || *t < *wake))
                wake = t;
        };
        for (const Pair& p : g_pairs) {
            consider(nextDue(p.up));
            consider(nextDue(p.down));
        }
        for (const Listener& l : g_listeners)
            consider(l.expires);
        const Time before = Clock::now();
        const auto left = wake ? std::max(Clock::duration::zero(), *wake - before)
                               : Clock::duration::zero();
        int n;
        if (precise) {
            timespec timeout{};
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
            n = epoll_pwait2(g_epoll, events, 64, wake ? &timeout : nullptr, nullptr);
            if (n < 0 && errno == ENOSYS) {
                precise = false;
                continue;
            }
        } else {
            const auto ms = std::chrono::ceil<milliseconds>(left).count();
            n = epoll_wait(g_epoll, events, 64, wake ? static_cast<int>(ms) : -1);
        }
        if (n < 0 && errno != EINTR)
            die("epoll_wait");
        Time now = Clock::now();
        for (int i = 0; i < n; ++i)
            onEvent(events[i].data.fd, events[i].events, now);
        now = Clock::now();
        for (auto p = g_pairs.begin(); p != g_pairs.end();) {
            deliver(p->up, now);
            deliver(p->down, now);
            // A receiver that went away takes its sender's stream with it.
            if (p->up.broken && !p->down.eof)
                endOfStream(p->down, now);
            if (p->down.broken && !p->up.eof)
                endOfStream(p->up, now);
            updateInterest(*p);
            const auto here = p++;
            if (here->up.finished() && here->down.finished())
                closePair(here);
        }
        for (auto l = g_listeners.begin(); l != g_listeners.end();) {
            const auto here = l++;
            if (here->expires && *here->expires <= now) {
                logLine("unused data listener for port %d closed", here->target);
                dropListener(&*here);
            }
        }
    }
}
