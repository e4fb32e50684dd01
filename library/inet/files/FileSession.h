// The operations of a file-transfer session, whatever protocol carries it: FtpCommandSession
// speaks FTP's commands, in plain text or over TLS; SftpSession SSH's file transfer protocol
// (both on CurlFileSession, which drives them through libcurl). A session is used from one
// thread and runs one exchange at a time. Every operation gives its outcome as a Status.
#pragma once

#include "../Status.h"
#include "../Transfer.h"
#include "ListedEntry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Skiffline::inet {

class FileSession {
public:
    enum class Body { Download, Upload };

    virtual ~FileSession() = default;

    // The absolute current directory.
    virtual Status currentDirectory(std::string& directory) = 0;
    // Changes the current directory (relative to the current one unless it starts with "/").
    virtual Status changeDirectory(const std::string& directory) = 0;
    virtual Status createDirectory(const std::string& directory) = 0;
    virtual Status deleteFile(const std::string& name) = 0;
    virtual Status renameFile(const std::string& existing, const std::string& newName) = 0;
    // The whole listing of the current directory, parsed: no entries for an empty one, 12152
    // for a listing of which no line can be read.
    virtual Status list(ListedEntries& entries) = 0;
    // The size in bytes of one file of the current directory (or of an absolute path); 12003
    // with the server's reply when it refused or has no such file.
    virtual Status fileSize(const std::string& name, std::uint64_t& size) = 0;
    // The time one file was last modified, as FTP's MDTM gives it ("YYYYMMDDHHMMSS[.sss]");
    // empty where the protocol or the server has none for it, or no such file.
    virtual Status fileTime(const std::string&, std::string& time)
    {
        time.clear();
        return {};
    }
    // Begins the transfer of one file of the current directory (or of an absolute path), from
    // byte offset on: a download skips the first offset bytes (38 when the file is shorter;
    // a file of exactly offset bytes gives an empty body); an upload writes after the first
    // offset bytes of the server's copy, which it keeps. The transfer's body is read or
    // pushed through it (text converted as the protocol needs); 12003 with the server's
    // reply when it refused.
    virtual Status openFile(const std::string& name, Body body, bool ascii, std::uint64_t offset,
                            std::unique_ptr<Transfer>& transfer) = 0;
    // Ends a transfer that openFile began; an unfinished one is cut off. 12003 with the reply
    // when the server reported it as failed.
    virtual Status closeFile(std::unique_ptr<Transfer> transfer) = 0;
    // The outcome of a transfer that ended as transfer did, with the server's reply.
    virtual Status outcomeOf(const Transfer& transfer) const = 0;
};

} // namespace Skiffline::inet
