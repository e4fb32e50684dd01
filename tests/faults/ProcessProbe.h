// What this process holds: its open file descriptors and its resident memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace SkifflineTest {

// The number of open file descriptors (the entries of /proc/self/fd, less the one that
// lists them).
inline std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count - 1;
}

// Whether a descriptor of this process names path.
inline bool isOpenInProcess(const std::filesystem::path& path)
{
    const auto wanted = std::filesystem::weakly_canonical(path);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == wanted)
            return true;
    }
    return false;
}

// VmRSS of /proc/self/status in bytes (0 when it cannot be read).
inline std::int64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

} // namespace SkifflineTest
