// What this process holds: its open file descriptors and its memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKIFFLINE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SKIFFLINE_TEST_ASAN 1
#endif
#ifdef SKIFFLINE_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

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

// The memory the program holds, in bytes: VmRSS of /proc/self/status (0 when it cannot be
// read). Under AddressSanitizer the resident set also holds its quarantine of freed blocks,
// which fills over hundreds of MiB before it recycles: there the heap bytes still allocated
// are counted instead.
inline std::int64_t heldMemoryBytes()
{
#ifdef SKIFFLINE_TEST_ASAN
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
#endif
}

} // namespace SkifflineTest
