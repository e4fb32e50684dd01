// A local file of given bytes for the life of the object, open for reading from its start
// (its name is gone already, so nothing is left behind).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace SkifflineTest {

class OpenTempFile {
public:
    explicit OpenTempFile(const std::string& bytes)
    {
        char path[] = "/tmp/skiffline-engine-XXXXXX";
        m_fd = ::mkostemp(path, O_CLOEXEC);
        if (m_fd >= 0)
            ::unlink(path);
        if (m_fd < 0 ||
            ::write(m_fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::lseek(m_fd, 0, SEEK_SET) != 0) {
            if (m_fd >= 0)
                ::close(m_fd);
            throw std::runtime_error("no temporary file");
        }
    }
    ~OpenTempFile() { ::close(m_fd); }
    OpenTempFile(const OpenTempFile&) = delete;
    OpenTempFile& operator=(const OpenTempFile&) = delete;

    int fd() const noexcept { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace SkifflineTest
