// A loopback port that refuses connections for as long as the object lives: the port is bound
// but nothing listens on it, so no other program can take it meanwhile.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace SkifflineTest {

class RefusedPort {
public:
    RefusedPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot bind a loopback port");
        m_port = ntohs(address.sin_port);
    }
    ~RefusedPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    int port() const noexcept { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

} // namespace SkifflineTest
