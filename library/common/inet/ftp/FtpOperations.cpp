// The FTP operations of the Internet layer, on the connection, file and find handles.
//
// Texts that go on the control connection (paths, names, the user name and the password, and
// the directory a connection remembers to return to after a new log-in) are refused with 87
// (invalid parameter) before anything is sent when they hold CR or LF, which would end the
// command early and smuggle in one of its own, or the byte 0xFF, which starts a Telnet
// command on the control connection (an interrupt, a data mark) and occurs in no UTF-8 text.
// (A NUL cannot occur: the texts arrive NUL-terminated; a server name is also refused with 87
// when it holds one.) A directory that the server reports holding such a byte is not
// remembered: a new log-in then stays in the login directory, as after a report the layer
// cannot read.
#include "../Connections.h"
#include "../ErrorCodes.h"
#include "../HandleTable.h"
#include "../InternetApi.h"
#include "../LastError.h"
#include "FtpConnectionHandle.h"
#include "FtpFileHandle.h"
#include "FtpFindHandle.h"
#include "ListingParser.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

namespace Skiffline::inet {

namespace {

// A listing longer than this is refused rather than held in memory.
constexpr std::size_t kMaxListingLength = 64u << 20;
// Every entry takes a whole FindData (about 300 bytes) however short its line: a listing of
// more lines than this is refused too, so that short lines cannot multiply the memory the
// length bound allows. A million lines is about what that length holds of ordinary lines.
constexpr std::size_t kMaxListingLines = 1'000'000;

bool safeText(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0\xFF", 4)) == std::string_view::npos;
}

bool safeArgument(const char* text)
{
    return text && safeText(text);
}

// The connection of a handle, when it is free for a new exchange.
std::shared_ptr<FtpConnectionHandle> freeConnection(HINTERNET handle)
{
    auto connection =
        HandleTable::instance().findAs<FtpConnectionHandle>(handle, HandleKind::FtpConnection);
    if (connection && connection->busy()) {
        fail(kTransferInProgress);
        return nullptr;
    }
    return connection;
}

// Sends one command; true when the server answered with the class of reply that means
// success (2 for done, 3 for "go on"), else false with 12003 and the reply kept.
bool sendCommand(FtpConnectionHandle& connection, const std::string& line, unsigned success)
{
    std::vector<FtpReply> replies;
    if (!connection.commands({line}, replies))
        return false;
    const auto& reply = replies.front();
    if (reply.code / 100 != success)
        return failWithReply(reply.code, reply.text);
    return true;
}

// The directory of a 257 reply: the text between the first quote and its closing quote,
// a doubled quote standing for one quote. Nothing when the closing quote is missing, or when
// the text holds a NUL: no path can, and handed on it would name another directory.
std::optional<std::string> quotedDirectory(std::string_view reply)
{
    const auto newline = reply.find('\r');
    if (newline != std::string_view::npos)
        reply = reply.substr(0, newline);
    const auto open = reply.find('"');
    if (open == std::string_view::npos)
        return std::nullopt;
    std::string directory;
    for (auto i = open + 1; i < reply.size(); ++i) {
        if (reply[i] != '"') {
            directory += reply[i];
        } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
            directory += '"';
            ++i;
        } else if (directory.find('\0') != std::string::npos) {
            return std::nullopt;
        } else {
            return directory;
        }
    }
    return std::nullopt;
}

// The current directory as the server reports it; false with the last error.
bool currentDirectory(FtpConnectionHandle& connection, std::string& directory)
{
    std::vector<FtpReply> replies;
    if (!connection.commands({"PWD"}, replies))
        return false;
    const auto& reply = replies.front();
    if (reply.code != 257)
        return failWithReply(reply.code, reply.text);
    auto parsed = quotedDirectory(reply.text);
    if (!parsed)
        return fail(kInvalidServerResponse);
    directory = std::move(*parsed);
    return true;
}

// The whole listing of the current directory, parsed; false with the last error.
bool readListing(FtpConnectionHandle& connection, std::vector<FindData>& entries)
{
    bool ok = false;
    const bool mlsd = connection.offersMlsd(ok);
    if (!ok)
        return false;
    auto transfer = connection.beginTransfer({}, FtpConnectionHandle::Body::Download, false,
                                             mlsd ? "MLSD" : "LIST");
    if (!transfer)
        return false;
    std::string text;
    std::size_t lines = 0;
    char chunk[16 * 1024];
    while (const auto n = transfer->read(chunk, sizeof chunk)) {
        lines += static_cast<std::size_t>(std::count(chunk, chunk + n, '\n'));
        if (text.size() + n > kMaxListingLength || lines > kMaxListingLines) {
            connection.endTransfer(std::move(transfer));
            return fail(kInvalidServerResponse);
        }
        text.append(chunk, n);
    }
    if (!connection.endTransfer(std::move(transfer)))
        return false;
    // Lines of which none is an entry are a listing in a form the parser does not know, not
    // an empty directory.
    std::size_t skipped = 0;
    entries = ListingParser(std::time(nullptr)).parse(text, mlsd, &skipped);
    return !entries.empty() || skipped == 0 || fail(kInvalidServerResponse);
}

} // namespace

std::shared_ptr<Handle> openFtpConnection(const SessionHandle& session, std::string_view server,
                                          std::uint16_t port, const char* userName,
                                          const char* password, std::uint32_t flags)
{
    if (!safeText(server) || (userName && !safeText(userName)) ||
        (password && !safeText(password))) {
        fail(kInvalidParameter);
        return nullptr;
    }
    return FtpConnectionHandle::open(session, server, port, userName, password, flags);
}

bool FtpGetCurrentDirectory(HINTERNET connection, char* buffer, std::uint32_t* length)
{
    if (!length)
        return fail(kInvalidParameter);
    auto ftp = freeConnection(connection);
    if (!ftp)
        return false;
    std::string directory;
    if (!currentDirectory(*ftp, directory))
        return false;
    if (!buffer || *length <= directory.size()) {
        *length = static_cast<std::uint32_t>(directory.size());
        return fail(kInsufficientBuffer);
    }
    std::memcpy(buffer, directory.data(), directory.size());
    buffer[directory.size()] = '\0';
    *length = static_cast<std::uint32_t>(directory.size());
    return true;
}

bool FtpSetCurrentDirectory(HINTERNET connection, const char* directory)
{
    if (!safeArgument(directory))
        return fail(kInvalidParameter);
    auto ftp = freeConnection(connection);
    if (!ftp)
        return false;
    // The PWD that follows in the same exchange tells where the change led, for a
    // connection that has to be opened again later.
    std::vector<FtpReply> replies;
    if (!ftp->commands({std::string("CWD ") + directory, "PWD"}, replies))
        return false;
    if (replies[0].code / 100 != 2)
        return failWithReply(replies[0].code, replies[0].text);
    if (replies[1].code == 257) {
        auto reached = quotedDirectory(replies[1].text);
        ftp->rememberDirectory(reached && safeText(*reached) ? std::move(*reached) : std::string());
    }
    return true;
}

bool FtpCreateDirectory(HINTERNET connection, const char* directory)
{
    if (!safeArgument(directory))
        return fail(kInvalidParameter);
    auto ftp = freeConnection(connection);
    return ftp && sendCommand(*ftp, std::string("MKD ") + directory, 2);
}

bool FtpDeleteFile(HINTERNET connection, const char* fileName)
{
    if (!safeArgument(fileName))
        return fail(kInvalidParameter);
    auto ftp = freeConnection(connection);
    return ftp && sendCommand(*ftp, std::string("DELE ") + fileName, 2);
}

bool FtpRenameFile(HINTERNET connection, const char* existing, const char* newName)
{
    if (!safeArgument(existing) || !safeArgument(newName))
        return fail(kInvalidParameter);
    auto ftp = freeConnection(connection);
    // RNTO only follows an RNFR that the server accepted.
    return ftp && sendCommand(*ftp, std::string("RNFR ") + existing, 3) &&
           sendCommand(*ftp, std::string("RNTO ") + newName, 2);
}

HINTERNET FtpOpenFile(HINTERNET connection, const char* fileName, std::uint32_t access,
                      std::uint32_t flags, std::uintptr_t)
{
    // A name must name a file: libcurl would list a path that ends in "/".
    if (!safeArgument(fileName) || !*fileName || fileName[std::strlen(fileName) - 1] == '/' ||
        (access != kGenericRead && access != kGenericWrite)) {
        fail(kInvalidParameter);
        return nullptr;
    }
    auto ftp = freeConnection(connection);
    if (!ftp)
        return nullptr;
    const bool upload = access == kGenericWrite;
    auto transfer = ftp->beginTransfer(
        fileName, upload ? FtpConnectionHandle::Body::Upload : FtpConnectionHandle::Body::Download,
        (flags & 3) == kTransferAscii, nullptr);
    if (!transfer)
        return nullptr;
    return HandleTable::instance().add(
        std::make_shared<FtpFileHandle>(ftp, std::move(transfer), upload), connection);
}

HINTERNET FtpFindFirstFile(HINTERNET connection, const char*, FindData* findData,
                           std::uint32_t, std::uintptr_t)
{
    // The listing is always of the whole current directory; the search pattern is not sent.
    if (!findData) {
        fail(kInvalidParameter);
        return nullptr;
    }
    auto ftp = freeConnection(connection);
    if (!ftp)
        return nullptr;
    std::vector<FindData> entries;
    if (!readListing(*ftp, entries))
        return nullptr;
    if (entries.empty()) {
        fail(kNoMoreFiles);
        return nullptr;
    }
    auto find = std::make_shared<FtpFindHandle>(std::move(entries));
    find->next(findData);
    return HandleTable::instance().add(std::move(find), connection);
}

bool InternetFindNextFile(HINTERNET find, FindData* findData)
{
    if (!findData)
        return fail(kInvalidParameter);
    auto listing = HandleTable::instance().findAs<FtpFindHandle>(find, HandleKind::FtpFind);
    if (!listing)
        return false;
    return listing->next(findData) || fail(kNoMoreFiles);
}

} // namespace Skiffline::inet
