// Local files for the tests: reading and writing whole files, names no other test process
// uses, a private folder removed at the end, and whether this process holds a file open.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

namespace SkifflineTest {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// stem, this process's id and a counter: a name no other test (or test process) uses.
inline std::string uniqueName(const std::string& stem)
{
    static std::atomic<int> counter{0};
    return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// A local folder of the test's own under the temporary folder, removed at the end.
class LocalFolder {
public:
    explicit LocalFolder(const std::string& stem = "skiffline-test")
        : m_path(std::filesystem::temp_directory_path() / uniqueName(stem))
    {
        std::filesystem::create_directories(m_path);
    }
    ~LocalFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    LocalFolder(const LocalFolder&) = delete;
    LocalFolder& operator=(const LocalFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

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

} // namespace SkifflineTest
