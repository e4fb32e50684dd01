// Cracking a URL into a UrlRecord through the Internet layer, the way fCrackUrl and URLParts
// both do it: every text field becomes a buffer of 1,024 NULs that the layer fills in place.
#pragma once

#include "ErrorReporting.h"
#include "UrlRecord.h"
#include "inet/InternetApi.h"

#include <cstdint>
#include <string>

namespace Skiffline {

// Capacity of each text buffer of a crack and of a canonical URL, the NUL included.
inline constexpr std::uint32_t kUrlBufferLength = 1024;

// Crack flag: decode %XX escapes in the components.
inline constexpr std::uint32_t kCrackDecodeEscapes = 0x80000000;

// Gives each text field of record a fresh buffer of 1,024 NULs (scheme, host name, user name,
// password, path, extra information), the scheme number -1 and the port 0, then cracks url
// into them with escapes decoded. On false the fields hold the buffers as the layer left them.
inline bool fCrackIntoRecord(UrlRecord& record, const std::string& url)
{
    for (std::string* field : {&record.scheme, &record.hostName, &record.userName,
                               &record.password, &record.urlPath, &record.extraInfo})
        field->assign(kUrlBufferLength, '\0');
    inet::UrlComponents components;
    components.structSize = 60;
    components.scheme = record.scheme.data();
    components.schemeLength = kUrlBufferLength;
    components.schemeNumber = -1;
    components.hostName = record.hostName.data();
    components.hostNameLength = kUrlBufferLength;
    components.port = 0;
    components.userName = record.userName.data();
    components.userNameLength = kUrlBufferLength;
    components.password = record.password.data();
    components.passwordLength = kUrlBufferLength;
    components.urlPath = record.urlPath.data();
    components.urlPathLength = kUrlBufferLength;
    components.extraInfo = record.extraInfo.data();
    components.extraInfoLength = kUrlBufferLength;
    const bool cracked = inet::InternetCrackUrl(url.data(), static_cast<std::uint32_t>(url.size()),
                                                kCrackDecodeEscapes, &components);
    record.schemeNumber = components.schemeNumber;
    record.port = components.port;
    record.portWritten = components.portWritten;
    return cracked;
}

// Cuts each text field of a cracked record at its first NUL.
inline void sTrimRecord(UrlRecord& record)
{
    for (std::string* field : {&record.extraInfo, &record.hostName, &record.password,
                               &record.scheme, &record.urlPath, &record.userName})
        *field = fTrimAtNull(*field);
}

} // namespace Skiffline
