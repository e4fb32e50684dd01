// The operations of a file-transfer session, whatever protocol carries them: one
// implementation per protocol (FtpCommandSession speaks FTP's commands, in plain text or over
// TLS; SftpSession SSH's file transfer protocol). A session is used from one thread and runs
// one exchange at a time. Every operation reports failure by its result and the calling
// thread's last error, as the layer's entry points do.
#pragma once

#include "../InternetApi.h"
#include "../TransferEngine.h"
#include "ListedEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Skiffline::inet {

class FileSession {
public:
    enum class Body { Download, Upload };

    virtual ~FileSession() = default;

    // The absolute current directory.
    virtual bool currentDirectory(std::string& directory) = 0;
    // Changes the current directory (relative to the current one unless it starts with "/").
    virtual bool changeDirectory(const std::string& directory) = 0;
    virtual bool createDirectory(const std::string& directory) = 0;
    virtual bool deleteFile(const std::string& name) = 0;
    virtual bool renameFile(const std::string& existing, const std::string& newName) = 0;
    // The whole listing of the current directory, parsed; true with no entries for an empty
    // one, 12152 for a listing of which no line can be read.
    virtual bool list(ListedEntries& entries) = 0;
    // The size in bytes of one file of the current directory (or of an absolute path); false
    // with the last error (12003 with the server's reply when it refused or has no such file).
    virtual bool fileSize(const std::string& name, std::uint64_t& size) = 0;
    // The time one file was last modified, as FTP's MDTM gives it ("YYYYMMDDHHMMSS[.sss]");
    // empty where the protocol or the server has none for it, or no such file. False with
    // the last error when the exchange failed.
    virtual bool fileTime(const std::string&, std::string& time)
    {
        time.clear();
        return true;
    }
    // Begins the transfer of one file of the current directory (or of an absolute path), from
    // byte offset on: a download skips the first offset bytes (38 when the file is shorter;
    // a file of exactly offset bytes gives an empty body); an upload writes after the first
    // offset bytes of the server's copy, which it keeps. Null with the last error (12003 with
    // the server's reply when it refused).
    virtual std::unique_ptr<TransferEngine> openFile(const std::string& name, Body body,
                                                     bool ascii, std::uint64_t offset) = 0;
    // Ends a transfer that openFile began; an unfinished one is cut off. False with the last
    // error when it failed (12003 with the reply when the server reported it as failed).
    virtual bool closeFile(std::unique_ptr<TransferEngine> transfer) = 0;
    // Sets the last error for a transfer that ended as transfer did; always false.
    virtual bool failTransfer(const TransferEngine& transfer) = 0;
    // Moves up to size bytes of a download that openFile began to out, as TransferEngine's
    // read does; a protocol without a text mode of its own converts a text body here.
    virtual std::size_t readFile(TransferEngine& transfer, char* out, std::size_t size)
    {
        return transfer.read(out, size);
    }
    // Queues bytes of an upload that openFile began, as TransferEngine's push does.
    virtual bool writeFile(TransferEngine& transfer, const char* data, std::size_t size)
    {
        return transfer.push(data, size);
    }
    // Queues the next size bytes of the open file fd for such an upload, as TransferEngine's
    // pushFrom does.
    virtual bool writeFileFrom(TransferEngine& transfer, int fd, std::size_t size)
    {
        return transfer.pushFrom(fd, size);
    }
};

} // namespace Skiffline::inet
