// The process's peak resident set, for cases that must not grow memory past a bound. Each
// test runs in a process of its own (test discovery), so the peak is that test's.
#pragma once

#include <fstream>
#include <string>

namespace SkifflineTest {

// VmHWM in KiB; -1 when /proc does not tell.
inline long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace SkifflineTest
