// The process's resident set, now and at its peak, for cases that must not grow memory past a
// bound. Each test runs in a process of its own (test discovery), so the peak is that test's.
#pragma once

#include <fstream>
#include <string>

namespace SkifflineTest {

// A "Vm...:" line of /proc/self/status in KiB; -1 when /proc does not tell.
inline long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = field + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// VmHWM, the peak, in KiB.
inline long peakResidentKiB()
{
    return statusKiB("VmHWM");
}

// VmRSS, the resident set now, in KiB.
inline long residentKiB()
{
    return statusKiB("VmRSS");
}

} // namespace SkifflineTest
