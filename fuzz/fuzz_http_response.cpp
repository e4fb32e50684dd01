// HTTP responses as a peer sends them, read by the layer's own calls: HttpOpenRequest,
// HttpSendRequest (or HttpSendRequestEx, InternetWriteFile and HttpEndRequest), HttpQueryInfo
// and InternetReadFile. The peer is a thread on 127.0.0.1 that answers each connection of
// the input with the next response of the input and closes; once they are used up it
// answers "204". The session goes through that peer as its proxy, so a redirect to any
// host comes back to it as well and nothing leaves the loopback.
//   byte 0  bits 0-1 verb (GET, HEAD, POST, PUT); bit 2 no automatic redirects; bit 3 server
//           credentials; bit 4 redirects may change scheme; bit 5 a streamed body;
//           bit 6 https (the peer answers the tunnel request)
//   byte 1  the size of each read of the body (1 to 256, or 64 KiB when 0)
//   rest    the responses, separated by "@@NEXT@@"
#include "FuzzCheck.h"
#include "LoopbackPeer.h"
#include "PeerScript.h"
#include "inet/ErrorCodes.h"
#include "inet/InternetApi.h"
#include "inet/AsciiText.h"

#include <Skiffline/Constants.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Skiffline::inet;
using SkifflineFuzz::check;
using Skiffline::SKL_ERROR_INSUFFICIENT_BUFFER;
using SkifflineFuzz::LoopbackPeer;
using SkifflineFuzz::PeerScript;
using namespace std::chrono_literals;

constexpr std::size_t kMaxResponses = 8;
constexpr std::string_view kLast = "HTTP/1.0 204 No Content\r\n\r\n";
constexpr std::uint32_t kTimeoutMs = 2000;
constexpr std::string_view kBody = "0123456789abcdef";
constexpr std::uint32_t kQueryCustom = 65535;

constexpr std::uint32_t kFlagSecure = 0x00800000;
constexpr std::uint32_t kFlagNoAutoRedirect = 0x00200000;
constexpr std::uint32_t kAllowRedirectToHttp = 0x00008000;
constexpr std::uint32_t kAllowRedirectToHttps = 0x00004000;

// The length of a request's body from its Content-Length header, 0 without one.
std::size_t requestBodyLength(std::string_view request)
{
    constexpr std::string_view name = "Content-Length:";
    for (std::size_t at = 0; (at = request.find("\r\n", at)) != std::string_view::npos;) {
        at += 2;
        if (ascii::startsWithIgnoringCase(request.substr(at), name))
            return std::strtoul(std::string(request.substr(at + name.size(), 20)).c_str(),
                                nullptr, 10);
    }
    return 0;
}

// Reads the request (and its body), sends the script's next response and closes.
void answer(PeerScript& script, int socket)
{
    const std::string request = LoopbackPeer::readUntil(socket, "\r\n\r\n", 64 * 1024, 500ms);
    if (request.empty())
        return; // a connection given up before it said anything
    LoopbackPeer::readCount(socket, std::min<std::size_t>(requestBodyLength(request), 1 << 20),
                            500ms);
    LoopbackPeer::writeAll(socket, script.next().value_or(std::string(kLast)));
    LoopbackPeer::finish(socket, 500ms);
}

// A query with no room reports the length it needs, and succeeds with a buffer of that.
void query(HINTERNET request, std::uint32_t level, std::string_view name = {},
           std::uint32_t* index = nullptr)
{
    const std::uint32_t first = index ? *index : 0;
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    std::uint32_t length = name.empty() ? 0 : static_cast<std::uint32_t>(buffer.size());
    if (HttpQueryInfo(request, level, name.empty() ? nullptr : buffer.data(), &length, index) ||
        GetLastError() != SKL_ERROR_INSUFFICIENT_BUFFER)
        return;
    const std::uint32_t needed = length;
    check(needed > 0);
    buffer.resize(std::max<std::size_t>(needed, buffer.size()));
    length = static_cast<std::uint32_t>(buffer.size());
    if (index)
        *index = first;
    check(HttpQueryInfo(request, level, buffer.data(), &length, index));
    if (level & kQueryFlagNumber) // 64 bits for a number that 32 do not hold
        check(length == sizeof(std::uint32_t) || length == sizeof(std::uint64_t));
    else
        check(length == needed - 1 && buffer[length] == '\0');
}

void queryResponse(HINTERNET request)
{
    static constexpr std::array<std::uint32_t, 12> levels{
        18, 19, 19 | kQueryFlagNumber, 20, 21, 22, 5 | kQueryFlagNumber, 1, 33, 46,
        22 | kQueryFlagRequestHeaders, 45 | kQueryFlagRequestHeaders};
    for (const auto level : levels)
        query(request, level);
    // Headers that may come more than once.
    for (const std::uint32_t level : {40u, 43u}) {
        std::uint32_t index = 0;
        for (int i = 0; i < 4; ++i)
            query(request, level, {}, &index);
    }
    query(request, kQueryCustom, "X-Fuzz");
}

void readBody(HINTERNET request, std::uint32_t pieceSize)
{
    std::vector<char> buffer(pieceSize);
    std::size_t total = 0;
    for (int reads = 0; reads < 100000 && total < (4u << 20); ++reads) {
        std::uint32_t read = 0;
        if (!InternetReadFile(request, buffer.data(), pieceSize, &read))
            return;
        check(read <= pieceSize);
        if (read == 0)
            return;
        total += read;
    }
}

void exchange(std::uint8_t options, std::uint32_t pieceSize)
{
    static constexpr std::array<const char*, 4> verbs{"GET", "HEAD", "POST", "PUT"};
    const auto& peer = LoopbackPeer::instance();
    const std::string proxy = "http://127.0.0.1:" + std::to_string(peer.port());
    HINTERNET session = InternetOpen("fuzz", 3, proxy.c_str(), nullptr);
    check(session != nullptr);
    const bool credentials = options & 8;
    HINTERNET connection = InternetConnect(session, "127.0.0.1", peer.port(),
                                           credentials ? "user" : nullptr,
                                           credentials ? "secret" : nullptr, kServiceHttp, 0);
    check(connection != nullptr);
    for (const std::uint32_t option : {2u, 6u})
        check(InternetSetOption(connection, option, &kTimeoutMs, sizeof kTimeoutMs));

    std::uint32_t flags = 0;
    if (options & 4)
        flags |= kFlagNoAutoRedirect;
    if (options & 16)
        flags |= kAllowRedirectToHttp | kAllowRedirectToHttps;
    if (options & 64)
        flags |= kFlagSecure;
    HINTERNET request =
        HttpOpenRequest(connection, verbs[options & 3], "/fuzz?q=1", nullptr, nullptr, flags);
    check(request != nullptr);

    bool sent = false;
    if (options & 32) {
        InternetBuffers buffers;
        buffers.bufferTotal = kBody.size();
        if (HttpSendRequestEx(request, &buffers)) {
            std::uint32_t written = 0;
            InternetWriteFile(request, kBody.data(), static_cast<std::uint32_t>(kBody.size()),
                              &written);
            sent = HttpEndRequest(request);
        }
    } else {
        const bool body = (options & 3) >= 2;
        sent = HttpSendRequest(request, nullptr, 0, body ? kBody.data() : nullptr,
                               body ? static_cast<std::uint32_t>(kBody.size()) : 0);
    }
    // A response also stands for a failed send (an auth demand of a streamed body).
    queryResponse(request);
    if (sent)
        readBody(request, pieceSize);
    check(InternetCloseHandle(session));
    // The request went with its session.
    std::uint32_t length = 0;
    check(!HttpQueryInfo(request, 19, nullptr, &length, nullptr) &&
          GetLastError() == kInvalidHandle);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The proxy is the only way out; nothing may bypass it.
    for (const char* name : {"no_proxy", "NO_PROXY"})
        unsetenv(name);
    LoopbackPeer::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t options = data[0];
    const std::uint32_t pieceSize = data[1] ? data[1] : 64 * 1024;
    auto script = std::make_shared<PeerScript>(
        std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), kMaxResponses);
    auto& peer = LoopbackPeer::instance();
    peer.setConversation([script](int socket) { answer(*script, socket); });
    const std::size_t before = peer.foreignDescriptors();
    exchange(options, pieceSize);
    // The next input starts with a peer that has finished with this one.
    peer.waitIdle(std::chrono::milliseconds(3000));
    // Closing the handles closed every connection the layer made.
    check(peer.foreignDescriptors() <= before);
    peer.setConversation({});
    return 0;
}
