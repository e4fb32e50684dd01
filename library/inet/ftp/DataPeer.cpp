/*
 * Compares the socket's peer with the address libcurl reports for easy, both as numeric text
 * without a port; an address that cannot be had on either side counts as no match.
 */
#include "DataPeer.h"

#include <netdb.h>
#include <sys/socket.h>

#include <string>

namespace Skiffline::inet {

namespace {

std::string peerAddress(curl_socket_t socket)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    char host[NI_MAXHOST] = {};
    // getpeername sets length to the address's real size, which getnameinfo then takes;
    // NI_NUMERICHOST avoids a name lookup, whose result would not match libcurl's numeric text.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        ::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, nullptr, 0,
                      NI_NUMERICHOST) != 0)
        return {};
    return host;
}

} // namespace

bool dataPeerIsServer(CURL* easy, curl_socket_t socket)
{
    // The text belongs to easy and must not be freed here.
    const char* server = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &server) != CURLE_OK || !server || !*server)
        return false;
    const auto peer = peerAddress(socket);
    return !peer.empty() && peer == server;
}

} // namespace Skiffline::inet
