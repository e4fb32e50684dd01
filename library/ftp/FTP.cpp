#include <Skiffline/FTP.h>

#include "CrackUrl.h"
#include "ErrorReporting.h"
#include "KeyedCollection.h"
#include "LocalFile.h"
#include "OperationFrame.h"
#include "Resources.h"
#include "UrlRecord.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogPrompts.h"
#include "TransferProgress.h"
#include "inet/ErrorCodes.h"
#include "inet/InternetApi.h"
#include "inet/Schemes.h"
#include "inet/ftp/CommandText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace Skiffline {

namespace {

constexpr std::size_t kChunk = 4096;
// The bytes before the end of a local part that a download going on fetches again, to compare.
constexpr std::int64_t kResumeOverlap = 4096;
constexpr std::uint32_t kCurrentDirectoryBuffer = 260;

constexpr const char* kPrefix = "FTP -- ";
constexpr const char* kConnectSource = "FTP::Connect";
constexpr const char* kDeleteSource = "FTP::Delete";
constexpr const char* kDownloadSource = "FTP::Download";

// The row of the file-transfer scheme that url starts with (ftp, ftpes, ftps or sftp, in any
// letter case, "://" included); null when it starts with none, and is then plain FTP.
const inet::Scheme* fileTransferScheme(std::string_view url)
{
    const inet::Scheme* scheme = inet::leadingScheme(url);
    if (scheme && (scheme->session == inet::SessionKind::FtpCommands ||
                   scheme->session == inet::SessionKind::Sftp))
        return scheme;
    return nullptr;
}

// Closes a handle the object holds, if it is open, when the scope ends, and forgets it.
class HandleCloser {
public:
    explicit HandleCloser(inet::HINTERNET& handle) : m_handle(handle) {}
    ~HandleCloser()
    {
        if (m_handle) {
            inet::InternetCloseHandle(m_handle);
            m_handle = nullptr;
        }
    }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;

private:
    inet::HINTERNET& m_handle;
};

} // namespace

struct FTP::State : OperationFrame, ClassHandles {
    State() : OperationFrame(kPrefix, false) {}

    FTPEvents* sink = nullptr;
    inet::HINTERNET transfer = nullptr;
    UrlRecord url;
    std::shared_ptr<Skiffline::Folders> folders;
    std::shared_ptr<Skiffline::Files> files;
    // The full 64-bit sizes of the entries of files, in its order (found by its keys).
    std::vector<std::uint64_t> fileSizes;

    // The check after an Internet call: raises, or stops the operation quietly, on failure.
    void check(bool failed, const std::string& checkSource) const
    {
        if (failedQuietly(failed, checkSource))
            quietStop();
    }
    void check(bool failed) const { check(failed, source); }

    // A text for the server that cannot stand in one command (a NUL, CR, LF or 0xFF in it) is
    // refused (87), checked before anything of the operation is sent.
    void refuseUnsendable(const std::string& text, const std::string& checkSource) const
    {
        if (!inet::sendableInCommand(text)) {
            inet::SetLastError(inet::kInvalidParameter);
            check(true, checkSource);
        }
    }
    void refuseUnsendable(const std::string& text) const { refuseUnsendable(text, source); }

    // A failed local file call, checked like an Internet call with its system code.
    void checkLocal(std::int32_t error) const
    {
        if (localFailedQuietly(error))
            quietStop();
    }

    // A failed local file call that is raised whatever the switch says.
    [[noreturn]] void raiseLocal(std::int32_t error) const
    {
        raiseError(error, source, fSystemErrorText(error));
    }

    // A transfer that cannot go on where it ended; raised whatever the switch says.
    [[noreturn]] void cannotResume(const std::string& description) const
    {
        raiseError(SKL_ERROR_CANNOT_RESUME, source, description);
    }

    // A text cannot go on where it ended: its line ends differ on the two sides (LF here, CR LF
    // on the wire and often on the server), so that the length of the part on one side is no
    // offset into the other. Raised whatever the switch says, before anything is sent.
    void refuseTextResume(sklTransferFlags type, const std::string& part) const
    {
        if ((static_cast<std::int32_t>(type) & 3) == SKL_INTERNET_FLAG_TRANSFER_ASCII)
            cannotResume("A transfer of type ASCII cannot go on where it ended: the line ends of "
                         "the part that " + part + " differ from the other side's. Nothing was "
                         "changed; transfer the file whole, or in binary.");
    }

    // After an upload that went on, the server's copy must hold the whole local file.
    void checkResumedSize(const std::string& remoteName, std::int64_t length) const
    {
        std::uint64_t held = 0;
        check(!inet::FtpQueryFileSize(connection, remoteName.c_str(), &held));
        if (held != static_cast<std::uint64_t>(length))
            cannotResume("After the upload, the file on the server, '" + remoteName +
                         "', holds " + std::to_string(held) + " bytes, not the " +
                         std::to_string(length) + " bytes of the local file.");
    }

    void progress(float factor) const
    {
        if (sink)
            raiseEvent([&] { sink->FileProgress(factor); });
    }

    // The size of a file of the current list, 0 when no list has it.
    std::int64_t remoteFileSize(const std::string& name) const
    {
        if (!files)
            return 0;
        const auto found = files->m_keys.find(collectionKey(name));
        return found == files->m_keys.end() || found->second >= fileSizes.size()
                   ? 0
                   : static_cast<std::int64_t>(fileSizes[found->second]);
    }

    void ensureLists()
    {
        if (!folders)
            folders = std::make_shared<Skiffline::Folders>();
        if (!files)
            files = std::make_shared<Skiffline::Files>();
    }

    void addEntry(const inet::FindData& entry)
    {
        std::string name(entry.fileName, strnlen(entry.fileName, sizeof entry.fileName));
        const auto attributes = static_cast<std::int32_t>(entry.attributes);
        if (attributes & SKL_FILE_ATTRIBUTE_DIRECTORY) {
            folders->fAdd(std::move(name));
            return;
        }
        const auto ticks = [](inet::FileTime time) {
            return (static_cast<std::uint64_t>(time.high) << 32) | time.low;
        };
        const std::uint64_t size =
            (static_cast<std::uint64_t>(entry.sizeHigh) << 32) | entry.sizeLow;
        files->fAdd(std::make_shared<File>(std::move(name), attributes, ticks(entry.creationTime),
                                           ticks(entry.lastAccessTime), ticks(entry.lastWriteTime),
                                           size));
        fileSizes.push_back(size);
    }

    // Lists the current remote directory into folders and files.
    void readListing()
    {
        inet::FindData entry{};
        inet::HINTERNET find = inet::FtpFindFirstFile(connection, &entry);
        if (!find) {
            if (inet::GetLastError() == inet::kNoMoreFiles) {
                ensureLists();
                folders->sClear();
                files->sClear();
                fileSizes.clear();
                return;
            }
            check(true);
        }
        HandleCloser closer(find);
        folders = std::make_shared<Skiffline::Folders>();
        files = std::make_shared<Skiffline::Files>();
        fileSizes.clear();
        bool more = true;
        while (more) {
            addEntry(entry);
            more = inet::InternetFindNextFile(find, &entry);
            check(!more && inet::GetLastError() != inet::kNoMoreFiles);
        }
    }
};

FTP::FTP() : d(std::make_unique<State>()) {}

FTP::~FTP() = default;

void FTP::SetEventSink(FTPEvents* sink)
{
    d->sink = sink;
}

std::int32_t FTP::Timeout(sklInternetOptions Option) const
{
    return d->timeouts.get(Option, std::string(kPrefix) + "Timeout");
}

void FTP::SetTimeout(sklInternetOptions Option, std::int32_t Milliseconds)
{
    d->run("SetTimeout", [&] {
        d->timeouts.set(Option, Milliseconds, d->source, {d->session, d->connection});
    });
}

void FTP::Cancel()
{
    d->cancelToken->cancel();
}

bool FTP::RaiseInternetAPIErrors() const
{
    return d->raise;
}

void FTP::RaiseInternetAPIErrors(bool raise)
{
    d->raise = raise;
}

// No open flag changes what the layer's session does, so Flags goes no further.
void FTP::InternetStart(sklInternetOpenFlags AccessType, const std::string& ProxyName,
                        const std::string& ProxyBypass, std::int32_t /*Flags*/)
{
    d->run("InternetStart", [&] {
        d->check(!d->startSession(resourceText(kResourceAgent),
                                  static_cast<std::uint32_t>(AccessType), ProxyName, ProxyBypass,
                                  d->cancelToken));
        // An SFTP connection may have to ask whether to trust a server's host key.
        inet::InternetSetPrompts(d->session, dialogPrompts());
    });
}

void FTP::Connect(const std::string& URL, bool UsePassiveMode,
                  const std::optional<std::string>& UserName,
                  const std::optional<std::string>& Password)
{
    d->run("Connect", [&] {
        if (!d->session)
            InternetStart(SKL_INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0);
        if (d->connection) {
            inet::InternetCloseHandle(d->connection);
            d->connection = nullptr;
        }
        const inet::Scheme* scheme = fileTransferScheme(URL);
        const std::string url = scheme ? URL : "ftp://" + URL;
        if (!fCrackUrl(d->url, url))
            raiseError(SKL_ERROR_UNKNOWN, kConnectSource,
                       "Unknown error occurred while trying to connect to the specified location.");
        if (d->url.hostName.empty())
            raiseError(SKL_ERROR_BAD_URL, kConnectSource,
                       fInetErrorText(static_cast<std::int32_t>(inet::GetLastError())));
        // The port written in the URL, else the scheme's default, as the crack gives it.
        const auto port = static_cast<std::uint16_t>(d->url.port);
        for (const auto* text : {&UserName, &Password}) {
            if (*text)
                d->refuseUnsendable(**text, kConnectSource);
        }
        d->connection = inet::InternetConnect(
            d->session, scheme ? *scheme : inet::ftpScheme(), d->url.hostName, port,
            UserName ? UserName->c_str() : nullptr, Password ? Password->c_str() : nullptr,
            UsePassiveMode ? inet::kFlagPassive : 0);
        d->check(d->connection == nullptr, kConnectSource);
    }, kConnectSource);
}

void FTP::InternetStop()
{
    d->run("InternetStop", [&] {
        d->closeAll(d->transfer);
    });
}

void FTP::Disconnect()
{
    d->run("Disconnect", [&] { InternetStop(); });
}

void FTP::ChangeDirectory(const std::string& NewPath, bool AutoCreateMissingFolders)
{
    d->run("ChangeDirectory", [&] {
        d->refuseUnsendable(NewPath);
        std::vector<std::string> segments;
        if (NewPath == "/") {
            segments.push_back("/");
        } else {
            std::size_t start = 0;
            for (;;) {
                const std::size_t slash = NewPath.find('/', start);
                segments.push_back(NewPath.substr(start, slash - start));
                if (slash == std::string::npos)
                    break;
                start = slash + 1;
            }
        }
        for (const std::string& segment : segments) {
            if (segment.empty())
                continue;
            const std::string directory = segment + "/";
            if (inet::FtpSetCurrentDirectory(d->connection, directory.c_str()))
                continue;
            // Only a folder the server refused with a reply is created.
            const bool create =
                AutoCreateMissingFolders && inet::GetLastError() == inet::kExtendedError;
            d->check(!create);
            d->check(!inet::FtpCreateDirectory(d->connection, segment.c_str()));
            d->check(!inet::FtpSetCurrentDirectory(d->connection, directory.c_str()));
        }
    });
}

std::string FTP::CurrentDirectory()
{
    return d->run("CurrentDirectory", [&] {
        std::array<char, kCurrentDirectoryBuffer> buffer{};
        std::uint32_t length = kCurrentDirectoryBuffer;
        d->check(!inet::FtpGetCurrentDirectory(d->connection, buffer.data(), &length));
        return std::string(buffer.data(), std::min<std::size_t>(length, buffer.size()));
    });
}

void FTP::CreateDirectory(const std::string& Path)
{
    d->run("CreateDirectory", [&] {
                     d->refuseUnsendable(Path);
                     d->check(!inet::FtpCreateDirectory(d->connection, Path.c_str()));
                 });
}

void FTP::Delete(const std::string& FileName)
{
    d->run("Delete", [&] {
        if (FileName.empty())
            raiseError(SKL_ERROR_FILE_NOT_FOUND, kDeleteSource,
                       "The system cannot find the path specified.");
        d->refuseUnsendable(FileName);
        d->check(!inet::FtpDeleteFile(d->connection, FileName.c_str()));
    });
}

void FTP::Rename(const std::string& OldFileName, const std::string& NewFileName)
{
    d->run("Rename", [&] {
        d->refuseUnsendable(OldFileName);
        d->refuseUnsendable(NewFileName);
        d->check(
            !inet::FtpRenameFile(d->connection, OldFileName.c_str(), NewFileName.c_str()));
    });
}

void FTP::EnumerateFolder(const std::string&)
{
    d->run("EnumerateFolder", [&] { d->readListing(); });
}

std::shared_ptr<Skiffline::Folders> FTP::Folders()
{
    return d->run("Folders", [&] {
        d->ensureLists();
        return d->folders;
    });
}

std::shared_ptr<Skiffline::Files> FTP::Files()
{
    return d->run("Files", [&] {
        d->ensureLists();
        return d->files;
    });
}

void FTP::Upload(sklTransferFlags TransferType, const std::string& LocalFileName,
                 const std::string& UploadURL, bool, std::int32_t hWnd,
                 const std::string& DialogTitle, const std::string& Filter,
                 const std::string& StartInDirectory, bool ResumeIfPresent)
{
    d->run("Upload", [&] {
        std::string localName = LocalFileName;
        if (localName.empty())
            localName =
                fShowFileDialog({}, hWnd, DialogTitle, Filter, {}, StartInDirectory, true);
        if (localName.empty())
            quietStop();

        // The local file is opened first, so that one that cannot be read leaves the remote
        // file alone.
        LocalFile file;
        std::int32_t error = 0;
        if (!file.openForReading(localName, error))
            d->raiseLocal(error);

        d->refuseUnsendable(UploadURL);
        const std::int64_t length = file.length();
        // Going on, the bytes the server holds stay and the rest follows them; a file the
        // server does not have (or will not size) is sent whole.
        std::int64_t offset = 0;
        if (ResumeIfPresent) {
            std::uint64_t held = 0;
            if (inet::FtpQueryFileSize(d->connection, UploadURL.c_str(), &held))
                offset = static_cast<std::int64_t>(held);
            else
                d->check(inet::GetLastError() != inet::kExtendedError);
            if (offset > 0)
                d->refuseTextResume(TransferType, "the server holds");
            if (offset > length)
                d->cannotResume("The file on the server, '" + UploadURL + "', holds " +
                                std::to_string(offset) + " bytes, more than the " +
                                std::to_string(length) + " bytes of the local file '" +
                                localName + "'. Nothing was sent.");
            if (offset > 0 && !file.seek(offset, error))
                d->raiseLocal(error);
        }
        HandleCloser closeTransfer(d->transfer);
        const auto storeFlags = static_cast<std::uint32_t>(TransferType | SKL_INTERNET_FLAG_RELOAD);
        d->transfer = inet::FtpOpenFileAt(d->connection, UploadURL.c_str(), inet::kGenericWrite,
                                          storeFlags, static_cast<std::uint64_t>(offset));
        d->check(d->transfer == nullptr);
        // Each chunk goes from the file straight to the transfer, which reads it as it sends.
        const auto sendChunk = [&](std::size_t size) {
            std::uint32_t written = 0;
            d->check(!inet::InternetWriteFileFrom(d->transfer, file.descriptor(),
                                                  static_cast<std::uint32_t>(size), &written));
        };
        // FileProgress counts the whole file, the bytes the server held included.
        const std::int64_t chunk = kChunk;
        std::int64_t sent = offset;
        for (; length - sent >= chunk; sent += chunk) {
            sendChunk(kChunk);
            d->progress(roundedFactor(sent + chunk, length));
        }
        if (sent < length) {
            sendChunk(static_cast<std::size_t>(length - sent));
            d->progress(100.0f);
        } else if (offset > 0 && offset == length) {
            d->progress(100.0f);
        }

        // The server's answer to the stored file arrives with the close, which sends the last
        // chunks from the local file: that file closes after it.
        const bool closed = inet::InternetCloseHandle(d->transfer);
        d->transfer = nullptr;
        file.close(error);
        d->check(!closed);
        if (offset > 0)
            d->checkResumedSize(UploadURL, length);
    });
}

void FTP::Download(sklTransferFlags TransferType, const std::string& URL, bool OverWriteIfPresent,
                   const std::string& LocalFileName, std::int32_t hWnd,
                   const std::string& DialogTitle, const std::string& Filter,
                   const std::string& StartInDirectory, bool ResumeIfPresent)
{
    d->run("Download", [&] {
        std::string localName = LocalFileName;
        if (!localName.empty()) {
            // Going on takes a regular file only: a name that holds anything else (a dangling
            // link) is refused as it is without going on.
            if (!LocalFile::mayDownloadTo(localName, OverWriteIfPresent, ResumeIfPresent))
                raiseError(SKL_ERROR_FILE_ALREADY_EXISTS, kDownloadSource,
                           "The file specified, '" + localName + "', already exists.\r\n"
                           "Either delete the file before calling the 'Download' method, or set "
                           "the OverWriteIfPresent argument in the method call to True.");
        } else {
            localName =
                fShowFileDialog({}, hWnd, DialogTitle, Filter, {}, StartInDirectory, false);
        }
        if (localName.empty())
            quietStop();

        d->refuseUnsendable(URL);
        // Going on, the bytes of the local file stay and the rest is fetched after them.
        const std::int64_t held =
            ResumeIfPresent ? std::max<std::int64_t>(LocalFile::lengthOf(localName), 0) : 0;
        if (held > 0)
            d->refuseTextResume(TransferType, "is here");
        const std::string kept = "The local file '" + localName + "' was left as it is.";
        // A download that may go on asks the remote file's time, where the server gives one:
        // recorded with a new file, and compared with the record of a part that goes on. (A
        // download that may not go on spares the round trip; a part it leaves is checked by
        // its overlap alone.)
        std::string remoteTime;
        if (ResumeIfPresent)
            d->check(!inet::FtpQueryFileTime(d->connection, URL.c_str(), &remoteTime));
        std::string overlap;
        if (held > 0) {
            const std::string recorded = LocalFile::recordedRemoteTime(localName);
            if (!recorded.empty() && !remoteTime.empty() && recorded != remoteTime)
                d->cannotResume("The remote file '" + URL + "' changed since the local part "
                                "was saved (modified at " + remoteTime + ", the part is of the "
                                "version of " + recorded + "). " + kept);
            // The transfer begins a little before the end of the part, and the bytes both
            // sides hold there must agree: a server that sends another file, or sends from
            // elsewhere than asked, is found before anything is appended.
            const auto size = static_cast<std::size_t>(std::min(held, kResumeOverlap));
            std::int32_t error = 0;
            if (!LocalFile::readAt(localName, held - static_cast<std::int64_t>(size), size,
                                   overlap, error))
                d->raiseLocal(error);
            if (overlap.size() != size)
                d->raiseLocal(static_cast<std::int32_t>(inet::kEndOfFile));
        }
        const std::int64_t offset = held - static_cast<std::int64_t>(overlap.size());
        HandleCloser closeTransfer(d->transfer);
        const auto retrieveFlags =
            static_cast<std::uint32_t>(TransferType | SKL_INTERNET_FLAG_NO_CACHE_WRITE);
        d->transfer = inet::FtpOpenFileAt(d->connection, URL.c_str(), inet::kGenericRead,
                                          retrieveFlags, static_cast<std::uint64_t>(offset));
        const std::string longer = "The local file '" + localName + "' holds " +
                                   std::to_string(held) + " bytes, more than the remote file '" +
                                   URL + "'. It was left as it is.";
        if (!d->transfer && inet::GetLastError() == inet::kOffsetPastEnd)
            d->cannotResume(longer);
        d->check(d->transfer == nullptr);
        const std::int64_t transferSize = d->remoteFileSize(URL);

        LocalFile file;
        std::int32_t error = 0;
        if (!(held > 0 ? file.openForAppending(localName, error)
                       : file.create(localName, error,
                                     OverWriteIfPresent || LocalFile::lengthOf(localName) >= 0)))
            d->checkLocal(error);
        if (held == 0)
            file.recordRemoteTime(remoteTime);

        // FileProgress counts the whole file, the bytes already here included; the bytes of
        // the overlap are compared, not written.
        std::int64_t total = held;
        std::size_t compared = 0;
        for (;;) {
            std::array<char, kChunk> buffer{};
            std::uint32_t got = 0;
            d->check(!inet::InternetReadFile(d->transfer, buffer.data(), kChunk, &got));
            if (got == 0)
                break;
            std::string_view piece(buffer.data(), got);
            if (compared < overlap.size()) {
                const std::size_t n = std::min(piece.size(), overlap.size() - compared);
                if (piece.substr(0, n) != std::string_view(overlap).substr(compared, n))
                    d->cannotResume("The remote file '" + URL + "' holds other bytes than the "
                                    "local part before byte " + std::to_string(held) + ": it "
                                    "changed since the part was saved, or the server did not "
                                    "send from where it was asked to. " + kept);
                compared += n;
                piece.remove_prefix(n);
                if (piece.empty())
                    continue;
            }
            std::size_t written = 0;
            if (!file.write(piece.data(), piece.size(), written, error))
                d->checkLocal(error);
            total += static_cast<std::int64_t>(written);
            d->progress(transferSize > 0 ? roundedFactor(total, transferSize) : 0.0f);
        }
        if (compared < overlap.size())
            d->cannotResume(longer);

        // A file that cannot be flushed to disk is not downloaded.
        if (!file.close(error))
            d->checkLocal(error);
        // The server's verdict on the transfer arrives with the close.
        const bool closed = inet::InternetCloseHandle(d->transfer);
        d->transfer = nullptr;
        d->check(!closed);
        // A file that was already whole moved nothing: it is complete.
        if (held > 0 && total == held)
            d->progress(100.0f);
    });
}

std::string FTP::FileDialog(const std::string& InitialFileName, const std::string& DialogTitle,
                            const std::string& Filter, const std::string& DefaultExtension,
                            const std::string& StartInDirectory, bool OpenMode,
                            std::int32_t hWnd)
{
    return d->run("FileDialog", [&] {
        return fShowFileDialog(InitialFileName, hWnd, DialogTitle, Filter, DefaultExtension,
                               StartInDirectory, OpenMode);
    });
}

std::string FTP::FolderDialog(std::int32_t hWnd, const std::string& DialogTitle,
                              const std::string& CurrentDirectory)
{
    return d->run("FolderDialog", [&] { return fBrowseForFolder(hWnd, DialogTitle, CurrentDirectory); });
}

} // namespace Skiffline
