// What the fault tests share: the error texts they expect and the pattern of the files they
// serve (local files and folders come from support/LocalFiles.h).
#pragma once

#include "../support/LocalFiles.h"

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

} // namespace SkifflineTest
