// A tmpfs of a few KiB mounted on a private folder for the life of the object, to fill up in
// a test. Mounting needs root (CAP_SYS_ADMIN); mounted() says whether it worked.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace SkifflineTest {

class TinyDisk {
public:
    explicit TinyDisk(std::size_t bytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "skl-tiny-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            m_why = std::strerror(errno);
            return;
        }
        m_path = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            m_mounted = true;
        else
            m_why = std::strerror(errno);
    }
    ~TinyDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool mounted() const noexcept { return m_mounted; }
    // Why the mount failed.
    const std::string& why() const noexcept { return m_why; }
    const std::filesystem::path& path() const noexcept { return m_path; }

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
    std::string m_why;
};

// The size of the disk that fullDiskTarget makes: a few pieces of a download fill it.
inline constexpr std::size_t kTinyDiskSize = 64 * 1024;

// A file to download onto a full disk: /dev/full, or with tiny a file on a TinyDisk made in
// disk. Empty, with why, when this machine offers neither.
inline std::filesystem::path fullDiskTarget(bool tiny, std::optional<TinyDisk>& disk,
                                            std::string& why)
{
    if (!tiny) {
        if (std::filesystem::exists("/dev/full"))
            return "/dev/full";
        why = "no /dev/full here";
        return {};
    }
    disk.emplace(kTinyDiskSize);
    if (disk->mounted())
        return disk->path() / "full.bin";
    why = "cannot mount a tmpfs here: " + disk->why();
    return {};
}

} // namespace SkifflineTest
