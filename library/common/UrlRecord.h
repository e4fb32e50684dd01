// The parts of a cracked URL as the HTTP, FTP and URLParts objects keep them.
#pragma once

#include <cstdint>
#include <string>

namespace Skiffline {

struct UrlRecord {
    std::string scheme;
    std::int32_t schemeNumber = 0; // sklInternetSchemes
    std::string hostName;
    std::uint32_t port = 0;        // 0 to 65535
    bool portWritten = false;      // the URL wrote it; else the scheme's default or 0
    std::string userName;
    std::string password;
    std::string urlPath;
    std::string extraInfo;         // query and fragment
};

} // namespace Skiffline
