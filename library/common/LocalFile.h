// A local file of a transfer: created (or emptied) for a download, or opened for an upload.
// Closed when the object goes, also when an error ends the transfer; a file that was written
// is flushed to disk before it is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Skiffline {

class LocalFile {
public:
    LocalFile() = default;
    ~LocalFile();
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    // Whether a file or folder of exactly that name exists.
    static bool exists(const std::string& path);

    // Whether a download may write to path: what is at the name (a dangling symbolic link
    // too) is replaced only with overwrite, and gone on with (resume) only when it is a regular
    // file or a link to one; a name where nothing is may always be created.
    static bool mayDownloadTo(const std::string& path, bool overwrite, bool resume);

    // Creates path for reading and writing, emptying a file that exists; with replace false
    // only a new file, through no symbolic link (80 when anything is at the name). On failure
    // returns false with the system code in error (3 for a missing folder, 5 for access
    // denied, 123 for a name holding a NUL, ...).
    bool create(const std::string& path, std::int32_t& error, bool replace = true);
    // Opens an existing file for writing after its last byte, keeping what it holds; false
    // with the system code.
    bool openForAppending(const std::string& path, std::int32_t& error);
    // Opens path for reading; false with the system code (2 when it does not exist).
    bool openForReading(const std::string& path, std::int32_t& error);
    // Moves the file's offset to byte offset; false with the system code.
    bool seek(std::int64_t offset, std::int32_t& error);
    // The length of the regular file at path; -1 when there is none.
    static std::int64_t lengthOf(const std::string& path);
    // The size bytes of the file at path from byte offset on, in out (fewer where it ends
    // first); false with the system code.
    static bool readAt(const std::string& path, std::int64_t offset, std::size_t size,
                       std::string& out, std::int32_t& error);

    // The time of the remote file, as its server wrote it, that a download recorded with the
    // file at path when it created it; empty when there is none. The record is an extended
    // attribute of the file (kRemoteTimeAttribute): it goes where the file goes and goes with
    // it, and no other file stands beside it in the user's folder.
    static std::string recordedRemoteTime(const std::string& path);
    // Records time with the open file, or with an empty time removes a record (which the
    // emptying of an existing file would keep). Only a help for going on later: on a file
    // system without extended attributes nothing is recorded, and nothing fails.
    void recordRemoteTime(const std::string& time);
    static constexpr const char* kRemoteTimeAttribute = "user.skiffline.remote-time";

    bool isOpen() const noexcept { return m_fd >= 0; }
    // The open file's descriptor (-1 when not open): an upload's transfer reads the file
    // through it, from the offset seek put it at.
    int descriptor() const noexcept { return m_fd; }
    // The file's length in bytes (0 when not open).
    std::int64_t length() const;

    // Writes all of size bytes; written gets what was taken. The bytes are gathered into blocks
    // of kWriteBehind bytes, a full one written out when the next byte comes, so that small
    // pieces do not cost a system call each; close writes out the rest. False with the system
    // code (112 for a full disk) when a block cannot be written out.
    bool write(const void* data, std::size_t size, std::size_t& written, std::int32_t& error);
    // Cuts the file to length bytes, dropping what was written past them and the bytes of the
    // block not yet written out; false with the system code.
    bool truncate(std::int64_t length, std::int32_t& error);
    // Writes out the rest of the last block, flushes what was written to disk (fsync) and
    // closes, also when one of them fails; false with the code of the first failure. Harmless
    // when not open.
    bool close(std::int32_t& error);

    static constexpr std::size_t kWriteBehind = 64 * 1024;
    // Written bytes after which the disk is asked to start on them.
    static constexpr std::size_t kWriteBackStep = 8 * 1024 * 1024;

private:
    bool writeBehind(std::int32_t& error);
    void startWriteBack(std::size_t written);

    int m_fd = -1;
    bool m_written = false;
    std::unique_ptr<char[]> m_behind; // the block being gathered, made by the first write
    std::size_t m_behindSize = 0;     // its bytes not yet written out
    std::uint64_t m_dirtyFrom = 0; // first byte written and not yet handed to the disk
    std::uint64_t m_dirty = 0;     // bytes written from there
};

} // namespace Skiffline
