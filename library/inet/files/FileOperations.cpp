// The FTP operations of the Internet layer: entry points that check their arguments and hand
// the work to the connection's file-transfer session.
//
// Texts that go on the control connection (paths, names, the user name and the password) are
// refused with 87 (invalid parameter) before anything is sent when sendableInCommand refuses
// them: a CR, an LF or the byte 0xFF. (A NUL cannot occur: the texts arrive NUL-terminated; a
// server name is also refused with 87 when it holds one.)
#include "../Connections.h"
#include "../ErrorCodes.h"
#include "../HandleTable.h"
#include "../InternetApi.h"
#include "../LastError.h"
#include "../ftp/CommandText.h"
#include "FileConnectionHandle.h"
#include "FileHandle.h"
#include "FindHandle.h"

#include <cstring>
#include <string>

namespace Skiffline::inet {

namespace {

bool safeArgument(const char* text)
{
    // The null test comes first because the text must be readable before it is scanned. Emptiness
    // is not tested here; the operations that need a file name test it themselves.
    return text && sendableInCommand(text);
}

// The session of a connection handle, when it is free for a new exchange.
FileSession* freeSession(HINTERNET handle)
{
    // Null stands both for a handle that is no file connection and for a connection whose transfer
    // still runs, so callers need only one test.
    auto connection =
        HandleTable::instance().findAs<FileConnectionHandle>(handle, HandleKind::FileConnection);
    return connection ? connection->freeSession() : nullptr;
}

} // namespace

std::shared_ptr<Handle> openFileConnection(const SessionHandle& session, const Scheme& scheme,
                                          std::string_view server, std::uint16_t port,
                                          const char* userName, const char* password,
                                          std::uint32_t flags)
{
    // A null user name or password is let through as it is: it means that none was given, and the
    // session being opened deals with that.
    if (!sendableInCommand(server) || (userName && !sendableInCommand(userName)) ||
        (password && !sendableInCommand(password))) {
        fail(kInvalidParameter);
        return nullptr;
    }
    return FileConnectionHandle::open(session, scheme, server, port, userName, password,
                                     (flags & kFlagPassive) != 0);
}

bool FtpGetCurrentDirectory(HINTERNET connection, char* buffer, std::uint32_t* length)
{
    if (!length)
        return fail(kInvalidParameter);
    auto* ftp = freeSession(connection);
    if (!ftp)
        return false;
    std::string directory;
    if (!ftp->currentDirectory(directory).report())
        return false;
    // The buffer must hold the text and its terminating NUL, hence <= and not <: for "/pub", a
    // *length of 4 is refused and 5 is enough.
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
    auto* ftp = freeSession(connection);
    // A null session ends the expression before the call, so the error set when it was looked up
    // is the one the caller finds.
    return ftp && ftp->changeDirectory(directory).report();
}

bool FtpCreateDirectory(HINTERNET connection, const char* directory)
{
    if (!safeArgument(directory))
        return fail(kInvalidParameter);
    auto* ftp = freeSession(connection);
    return ftp && ftp->createDirectory(directory).report();
}

bool FtpDeleteFile(HINTERNET connection, const char* fileName)
{
    if (!safeArgument(fileName))
        return fail(kInvalidParameter);
    auto* ftp = freeSession(connection);
    return ftp && ftp->deleteFile(fileName).report();
}

bool FtpRenameFile(HINTERNET connection, const char* existing, const char* newName)
{
    // Both names are checked before the session is asked for, so a bad new name cannot stop a
    // rename halfway.
    if (!safeArgument(existing) || !safeArgument(newName))
        return fail(kInvalidParameter);
    auto* ftp = freeSession(connection);
    return ftp && ftp->renameFile(existing, newName).report();
}

HINTERNET FtpOpenFile(HINTERNET connection, const char* fileName, std::uint32_t access,
                      std::uint32_t flags)
{
    // Offset 0 transfers the file from its first byte.
    return FtpOpenFileAt(connection, fileName, access, flags, 0);
}

bool FtpQueryFileSize(HINTERNET connection, const char* fileName, std::uint64_t* size)
{
    if (!safeArgument(fileName) || !*fileName || !size)
        return fail(kInvalidParameter);
    auto* ftp = freeSession(connection);
    return ftp && ftp->fileSize(fileName, *size).report();
}

bool FtpQueryFileTime(HINTERNET connection, const char* fileName, std::string* time)
{
    if (!safeArgument(fileName) || !*fileName || !time)
        return fail(kInvalidParameter);
    auto* ftp = freeSession(connection);
    // Success does not promise a time: the text is empty where the protocol or the server has
    // none, so callers must test it.
    return ftp && ftp->fileTime(fileName, *time).report();
}

HINTERNET FtpOpenFileAt(HINTERNET connection, const char* fileName, std::uint32_t access,
                        std::uint32_t flags, std::uint64_t offset)
{
    // A name must name a file: a path that ends in "/" would be listed.
    if (!safeArgument(fileName) || !*fileName || fileName[std::strlen(fileName) - 1] == '/' ||
        (access != kGenericRead && access != kGenericWrite)) {
        // The test for an empty name has to stay ahead of the one for a final "/", which would
        // otherwise index before the start of the text. Access must equal one of the two
        // constants; both combined are refused.
        fail(kInvalidParameter);
        return nullptr;
    }
    // Looked up here instead of through the helper above because the file handle needs shared
    // ownership of the connection, which must outlive the transfer.
    auto owner =
        HandleTable::instance().findAs<FileConnectionHandle>(connection, HandleKind::FileConnection);
    auto* ftp = owner ? owner->freeSession() : nullptr;
    if (!ftp)
        return nullptr;
    const bool upload = access == kGenericWrite;
    std::unique_ptr<Transfer> transfer;
    // The low two bits of flags choose the transfer type; whatever is not kTransferAscii there,
    // including no choice, is sent as binary.
    if (!ftp->openFile(fileName, upload ? FileSession::Body::Upload : FileSession::Body::Download,
                       (flags & 3) == kTransferAscii, offset, transfer)
             .report())
        return nullptr;
    // Constructing the FileHandle marks the connection busy, so no other exchange may be started
    // between openFile and this point.
    return HandleTable::instance().add(
        std::make_shared<FileHandle>(std::move(owner), std::move(transfer), upload),
        connection);
}

HINTERNET FtpFindFirstFile(HINTERNET connection, FindData* findData)
{
    if (!findData) {
        fail(kInvalidParameter);
        return nullptr;
    }
    auto* ftp = freeSession(connection);
    if (!ftp)
        return nullptr;
    // The listing is read and parsed whole before a handle exists, so the connection is free for
    // other calls while the caller steps through the entries.
    ListedEntries entries;
    if (!ftp->list(entries).report())
        return nullptr;
    // An empty directory yields no handle: the caller sees the same error that ends a longer
    // listing.
    if (entries.empty()) {
        fail(kNoMoreFiles);
        return nullptr;
    }
    auto find = std::make_shared<FindHandle>(std::move(entries));
    // The result can be ignored since the list is known to hold an entry. This has to come before
    // find is moved into the table.
    find->next(findData);
    return HandleTable::instance().add(std::move(find), connection);
}

bool InternetFindNextFile(HINTERNET find, FindData* findData)
{
    if (!findData)
        return fail(kInvalidParameter);
    auto listing = HandleTable::instance().findAs<FindHandle>(find, HandleKind::Find);
    if (!listing)
        return false;
    // Each call uses up one entry. Once they are gone, further calls keep failing with
    // kNoMoreFiles, and findData is left as it was.
    return listing->next(findData) || fail(kNoMoreFiles);
}

} // namespace Skiffline::inet
