// What the fault tests share: the error texts they expect, the pattern of the files they
// serve, and a private local folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace SkifflineTest {

// The library's one-line text for the codes these faults end in.
inline std::string faultText(std::int32_t number)
{
    static const std::map<std::int32_t, std::string> texts = {
        {112, "There is not enough space on the disk."},
        {12002, "The operation timed out."},
        {12030, "The connection with the server was terminated abnormally."},
        {12031, "The connection with the server was reset."},
    };
    const auto found = texts.find(number);
    return found == texts.end() ? std::string() : found->second;
}

// Whether number is one of numbers.
inline bool isOneOf(std::int32_t number, const std::vector<std::int32_t>& numbers)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// size bytes of byte(i % 251).
inline std::string patternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A name no other test process uses.
inline std::string uniqueName(const std::string& stem)
{
    static int counter = 0;
    return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// A local folder of the test's own, removed at the end.
class LocalFolder {
public:
    LocalFolder() : m_path(std::filesystem::temp_directory_path() / uniqueName("skl-faults"))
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

    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace SkifflineTest
