// The fault-injecting loopback proxy (tests/servers/faultproxy/faultproxy.py) for the life of
// the object: it forwards to a server's port and breaks one connection the way it was told.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare environ; it is passed on so that the proxy runs with
// the test's environment.
extern char** environ;

namespace SkifflineTest {

// Owns the proxy process and the write end of its input pipe. The constructor returns only once
// the port is known; otherwise it throws, and since no destructor runs then, each failing path
// releases what was opened so far.
class FaultProxy {
public:
    // arguments: the proxy's options after the upstream port, e.g. {"--fault", "reset",
    // "--after", "100000"}; {"--ftp", ...} for an FTP control connection.
    FaultProxy(std::uint16_t upstreamPort, const std::vector<std::string>& arguments)
    {
        // In each pair [0] is the read end and [1] the write end. O_CLOEXEC keeps the test's ends
        // out of the proxy: had it inherited input[1], closing m_input would never give it an end
        // of input.
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for the proxy");
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            throw std::runtime_error("no pipe for the proxy");
        }
        std::vector<std::string> words = {"/usr/bin/python3", SKIFFLINE_FAULTPROXY,
                                          std::to_string(upstreamPort)};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // These pointers lead into the strings of words, which must not change from here until the
        // spawn.
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates made as 0 and 1 do not carry the close-on-exec flag, so they stay open in
        // the proxy.
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        if (spawned != 0) {
            ::close(output[0]);
            ::close(m_input);
            throw std::runtime_error("cannot start the fault proxy");
        }
        m_port = readPort(output[0]);
        ::close(output[0]);
        if (m_port == 0) {
            stop();
            throw std::runtime_error("the fault proxy did not say its port");
        }
    }
    ~FaultProxy() { stop(); }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    std::uint16_t port() const noexcept { return m_port; }
    // "127.0.0.1:port", the way a client names the proxy.
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    // Reads up to the first newline, so "40123\n" gives 40123. Returns 0 when the proxy ends its
    // output early, stays silent for 20 seconds or prints no number.
    static std::uint16_t readPort(int fd)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            // Waiting in slices of 200 ms lets the loop check the deadline even when nothing
            // arrives.
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 200) <= 0)
                continue;
            char piece[64];
            const auto got = ::read(fd, piece, sizeof piece);
            if (got <= 0)
                break;
            line.append(piece, static_cast<std::size_t>(got));
        }
        try {
            return static_cast<std::uint16_t>(std::stoul(line));
        } catch (const std::exception&) {
            return 0;
        }
    }

    // Closing its input ends the proxy; a proxy that lingers is ended by signal.
    void stop()
    {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
        // A pid of 0 must not reach kill(), which would signal the test's whole process group.
        if (m_pid <= 0)
            return;
        // Polls every 100 ms: SIGTERM follows after about 1 second, SIGKILL after about 5.
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = 0;
                return;
            }
            if (i == 10)
                ::kill(m_pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

    pid_t m_pid = 0;
    int m_input = -1;
    std::uint16_t m_port = 0;
};

} // namespace SkifflineTest
