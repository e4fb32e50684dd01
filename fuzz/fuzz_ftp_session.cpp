// The FTP control connection through the layer: a peer on 127.0.0.1 greets with the first
// reply of the input and answers each command line with the next one (a reply may hold
// several lines, or none, or stop short), and closes when they are used up. The layer logs in
// (InternetConnect), then asks for and changes the directory, makes, deletes and renames;
// after each refusal (and a refused login) the server's text must come back whole through
// InternetGetLastResponseInfo. No data connection is ever opened: the peer refuses every
// command that would make one.
//   byte 0  bit 0 a user name (else anonymous); bit 1 passive; bits 2-6 which of the five
//           operations run
//   byte 1  the capacity of the directory buffer
//   rest    the replies, separated by "@@NEXT@@"
#include "FuzzCheck.h"
#include "LoopbackPeer.h"
#include "PeerScript.h"
#include "inet/ErrorCodes.h"
#include "inet/InternetApi.h"

#include <Skiffline/Constants.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Skiffline::inet;
using SkifflineFuzz::check;
using Skiffline::SKL_ERROR_INSUFFICIENT_BUFFER;
using Skiffline::SKL_ERROR_INTERNET_EXTENDED_ERROR;
using Skiffline::SKL_ERROR_INTERNET_LOGIN_FAILURE;
using SkifflineFuzz::LoopbackPeer;
using SkifflineFuzz::PeerScript;
using namespace std::chrono_literals;

constexpr std::size_t kMaxReplies = 32;
constexpr std::uint32_t kTimeoutMs = 2000;

bool opensDataConnection(std::string_view command)
{
    for (std::string_view verb : {"PASV", "EPSV", "PORT", "EPRT", "LPRT", "LPSV", "LIST", "NLST",
                                  "MLSD", "RETR", "STOR", "APPE"})
        if (command.size() >= verb.size() && command.substr(0, verb.size()) == verb)
            return true;
    return false;
}

void converse(PeerScript& script, int socket)
{
    auto greeting = script.next();
    if (!greeting || !LoopbackPeer::writeAll(socket, *greeting))
        return;
    for (std::size_t commands = 0; commands < 2 * kMaxReplies; ++commands) {
        // The layer sends its next command at once after a complete reply; a quiet pause
        // means it waits for more of one.
        const std::string line = LoopbackPeer::readUntil(socket, "\n", 4096, 20ms);
        if (line.empty() || line.back() != '\n')
            break;
        if (line.starts_with("QUIT")) {
            LoopbackPeer::writeAll(socket, "221 Bye\r\n");
            break;
        }
        std::optional<std::string> reply = script.next();
        if (!reply)
            break;
        if (opensDataConnection(line))
            reply = "502 Not here\r\n";
        if (!LoopbackPeer::writeAll(socket, *reply))
            break;
    }
    LoopbackPeer::finish(socket, 250ms);
}

// After a refusal that carries the server's reply, the reply's text comes back whole.
void checkLastResponse()
{
    const auto error = GetLastError();
    if (error != SKL_ERROR_INTERNET_EXTENDED_ERROR && error != SKL_ERROR_INTERNET_LOGIN_FAILURE)
        return;
    std::uint32_t code = 0;
    std::uint32_t length = 0;
    check(!InternetGetLastResponseInfo(&code, nullptr, &length));
    check(GetLastError() == SKL_ERROR_INSUFFICIENT_BUFFER);
    std::vector<char> text(length + 1, 'x');
    std::uint32_t capacity = length + 1;
    check(InternetGetLastResponseInfo(&code, text.data(), &capacity));
    check(capacity == length && text[length] == '\0');
}

void session(std::uint8_t options, std::uint32_t capacity)
{
    HINTERNET internet = InternetOpen("fuzz", 1, nullptr, nullptr);
    check(internet != nullptr);
    const bool user = options & 1;
    HINTERNET ftp = InternetConnect(internet, "127.0.0.1", LoopbackPeer::instance().port(),
                                    user ? "user" : nullptr, user ? "secret" : nullptr,
                                    kServiceFtp, (options & 2) ? kFlagPassive : 0);
    if (!ftp) {
        checkLastResponse();
        check(InternetCloseHandle(internet));
        return;
    }
    for (const std::uint32_t option : {2u, 6u})
        check(InternetSetOption(ftp, option, &kTimeoutMs, sizeof kTimeoutMs));
    if (options & 4) {
        auto buffer = std::make_unique<char[]>(capacity ? capacity : 1);
        std::uint32_t length = capacity;
        if (FtpGetCurrentDirectory(ftp, capacity ? buffer.get() : nullptr, &length))
            check(length < capacity && buffer[length] == '\0');
        else
            checkLastResponse();
    }
    const std::array<bool (*)(HINTERNET), 4> operations{
        [](HINTERNET h) { return FtpSetCurrentDirectory(h, "sub dir"); },
        [](HINTERNET h) { return FtpCreateDirectory(h, "new"); },
        [](HINTERNET h) { return FtpDeleteFile(h, "old.txt"); },
        [](HINTERNET h) { return FtpRenameFile(h, "a.txt", "b.txt"); },
    };
    for (std::size_t i = 0; i < operations.size(); ++i)
        if ((options & (8u << i)) && !operations[i](ftp))
            checkLastResponse();
    check(InternetCloseHandle(internet));
    // The connection went with its session.
    check(!FtpDeleteFile(ftp, "x") && GetLastError() == kInvalidHandle);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LoopbackPeer::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    auto script = std::make_shared<PeerScript>(
        std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), kMaxReplies);
    auto& peer = LoopbackPeer::instance();
    peer.setConversation([script](int socket) { converse(*script, socket); });
    const std::size_t before = peer.foreignDescriptors();
    session(data[0], data[1]);
    peer.waitIdle(3000ms);
    // Closing the handles closed every connection the layer made.
    check(peer.foreignDescriptors() <= before);
    peer.setConversation({});
    return 0;
}
