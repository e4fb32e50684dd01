/*
 * Wraps one POSIX file descriptor for the reading, writing or resuming side of a transfer. An open
 * call first closes what the object still holds, then sets m_fd, which is -1 whenever nothing is
 * open. Written bytes collect in m_behind, go to the descriptor a block at a time through
 * writeBehind, and are offered early to the disk by startWriteBack; close writes the remainder,
 * calls fsync and resets the state so that the object can open another file. The static functions
 * work from a path alone and leave no descriptor open.
 */
#include "LocalFile.h"

#include "inet/SystemErrors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Skiffline {

namespace {

// A name the file system would read only up to its NUL names another file: refuse it.
constexpr std::int32_t kInvalidName = 123;

bool holdsNul(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}

} // namespace

LocalFile::~LocalFile()
{
    // A destructor has nobody to report to, so a failed flush is lost here; a caller that must
    // know calls close itself first.
    std::int32_t ignored = 0;
    close(ignored);
}

bool LocalFile::exists(const std::string& path)
{
    // lstat looks at the link itself, so a symbolic link that leads nowhere still counts as
    // existing.
    struct stat info{};
    return !path.empty() && !holdsNul(path) && ::lstat(path.c_str(), &info) == 0;
}

bool LocalFile::mayDownloadTo(const std::string& path, bool overwrite, bool resume)
{
    // With resume alone, a dangling link exists but has length -1, so it is refused; an empty
    // regular file has length 0 and passes.
    return overwrite || !exists(path) || (resume && lengthOf(path) >= 0);
}

bool LocalFile::create(const std::string& path, std::int32_t& error, bool replace)
{
    close(error);
    if (holdsNul(path)) {
        error = kInvalidName;
        return false;
    }
    // O_EXCL also refuses a symbolic link at the name, one that leads nowhere too.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | (replace ? O_TRUNC : O_EXCL) | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        error = inet::systemErrorFromErrno(errno, true);
        return false;
    }
    m_written = true;
    return true;
}

bool LocalFile::openForAppending(const std::string& path, std::int32_t& error)
{
    close(error);
    if (holdsNul(path)) {
        error = kInvalidName;
        return false;
    }
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_fd < 0) {
        error = inet::systemErrorFromErrno(errno, true);
        return false;
    }
    m_written = true;
    // Write-back starts at the old end: for a file of 1000 bytes the first new byte is at 1000.
    m_dirtyFrom = static_cast<std::uint64_t>(length());
    return true;
}

std::int64_t LocalFile::lengthOf(const std::string& path)
{
    struct stat info{};
    if (path.empty() || holdsNul(path) || ::stat(path.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

bool LocalFile::readAt(const std::string& path, std::int64_t offset, std::size_t size,
                       std::string& out, std::int32_t& error)
{
    LocalFile file;
    if (!file.openForReading(path, error))
        return false;
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        // pread may return fewer bytes than asked, so the loop goes on from got until size is
        // reached or 0 marks the end of the file.
        const auto n = ::pread(file.m_fd, out.data() + got, size - got,
                               static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = inet::systemErrorFromErrno(errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

std::string LocalFile::recordedRemoteTime(const std::string& path)
{
    if (path.empty() || holdsNul(path))
        return {};
    // A recorded value longer than 64 bytes makes getxattr fail, and the result is then empty, as
    // if none were recorded.
    std::array<char, 64> value{};
    const auto n = ::getxattr(path.c_str(), kRemoteTimeAttribute, value.data(), value.size());
    return n > 0 ? std::string(value.data(), static_cast<std::size_t>(n)) : std::string();
}

void LocalFile::recordRemoteTime(const std::string& time)
{
    if (m_fd < 0)
        return;
    if (time.empty())
        ::fremovexattr(m_fd, kRemoteTimeAttribute);
    else
        ::fsetxattr(m_fd, kRemoteTimeAttribute, time.data(), time.size(), 0);
}

bool LocalFile::seek(std::int64_t offset, std::int32_t& error)
{
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error = inet::systemErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool LocalFile::openForReading(const std::string& path, std::int32_t& error)
{
    close(error);
    if (holdsNul(path)) {
        error = kInvalidName;
        return false;
    }
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        error = inet::systemErrorFromErrno(errno);
        return false;
    }
    struct stat info{};
    // Opening a folder read-only succeeds on POSIX systems, so it is turned away here with 5,
    // access denied.
    if (::fstat(m_fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        error = 5;
        return false;
    }
    return true;
}

std::int64_t LocalFile::length() const
{
    struct stat info{};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return 0;
    return info.st_size;
}

bool LocalFile::write(const void* data, std::size_t size, std::size_t& written, std::int32_t& error)
{
    written = 0;
    const auto* bytes = static_cast<const char*>(data);
    if (!m_behind)
        m_behind = std::make_unique_for_overwrite<char[]>(kWriteBehind);
    while (written < size) {
        // A full block waits for the next byte: 100000 bytes into an empty block copy 65536, write
        // them out, then leave 34464 gathered.
        if (m_behindSize == kWriteBehind && !writeBehind(error))
            return false;
        const std::size_t n = std::min(size - written, kWriteBehind - m_behindSize);
        std::memcpy(m_behind.get() + m_behindSize, bytes + written, n);
        m_behindSize += n;
        written += n;
    }
    return true;
}

bool LocalFile::writeBehind(std::int32_t& error)
{
    std::size_t done = 0;
    bool ok = true;
    while (done < m_behindSize) {
        const auto n = ::write(m_fd, m_behind.get() + done, m_behindSize - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = inet::systemErrorFromErrno(errno);
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // What could not be written out stays, so that the close tries it again and fails too.
    std::memmove(m_behind.get(), m_behind.get() + done, m_behindSize - done);
    m_behindSize -= done;
    startWriteBack(done);
    return ok;
}

bool LocalFile::truncate(std::int64_t length, std::int32_t& error)
{
    m_behindSize = 0;
    m_dirtyFrom = std::min(m_dirtyFrom, static_cast<std::uint64_t>(length));
    m_dirty = 0;
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) {
        error = inet::systemErrorFromErrno(errno);
        return false;
    }
    return true;
}

void LocalFile::startWriteBack(std::size_t written)
{
    // The disk starts on what was written while the transfer goes on, so that the flush at the
    // close has little left to wait for. Only a hint: the flush still reports every failure.
    m_dirty += written;
    // 128 full blocks of 64 KiB make the 8 MiB step; a smaller amount just adds up until a later
    // call.
    if (m_dirty < kWriteBackStep)
        return;
    ::sync_file_range(m_fd, static_cast<off_t>(m_dirtyFrom), static_cast<off_t>(m_dirty),
                      SYNC_FILE_RANGE_WRITE);
    m_dirtyFrom += m_dirty;
    m_dirty = 0;
}

bool LocalFile::close(std::int32_t& error)
{
    if (m_fd < 0)
        return true;
    // Each later step still runs after a failure, but ok keeps its code from replacing the first
    // one in error.
    bool ok = m_behindSize == 0 || writeBehind(error);
    if (m_written && ::fsync(m_fd) != 0 && ok) {
        error = inet::systemErrorFromErrno(errno);
        ok = false;
    }
    if (::close(m_fd) != 0 && ok) {
        error = inet::systemErrorFromErrno(errno);
        ok = false;
    }
    // The descriptor is given up even when close fails: Linux has released the number by then, and
    // a second close could hit another file.
    m_fd = -1;
    m_written = false;
    m_behindSize = 0;
    m_dirtyFrom = m_dirty = 0;
    return ok;
}

} // namespace Skiffline
