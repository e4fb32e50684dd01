/*
 * Holds one cracked URL and hands out its parts. Canonicalize2 canonicalises the text into a fixed
 * buffer, cracks the result into m_current and trims the NUL padding; the getters then read that
 * record. Before the first success and after a failure, the texts are empty and the port is 0.
 */
#include <Skiffline/URLParts.h>

#include "ErrorReporting.h"
#include "UrlRecord.h"
#include "inet/InternetApi.h"
#include "RecordCrack.h"

namespace Skiffline {

struct URLParts::Record : UrlRecord {};

URLParts::URLParts() : m_current(std::make_unique<Record>()) {}

URLParts::~URLParts() = default;

std::string URLParts::SchemeName() const
{
    return m_current->scheme;
}

sklInternetSchemes URLParts::SchemeType() const
{
    return static_cast<sklInternetSchemes>(m_current->schemeNumber);
}

std::string URLParts::HostName() const
{
    return m_current->hostName;
}

std::int16_t URLParts::Port() const
{
    // The record's port can reach 65535 but the result is a signed 16-bit integer: 32767 is
    // returned, 32768 raises Overflow.
    if (m_current->port > 32767)
        raiseError(kErrorOverflow, "URLParts", runtimeErrorText(kErrorOverflow));
    return static_cast<std::int16_t>(m_current->port);
}

std::string URLParts::UserName() const
{
    return m_current->userName;
}

std::string URLParts::UrlPath() const
{
    return m_current->urlPath;
}

std::string URLParts::ExtraInfo() const
{
    return m_current->extraInfo;
}

bool URLParts::Canonicalize2(const std::string& URL, std::int32_t Flags)
{
    std::string buffer(kUrlBufferLength, '\0');
    std::uint32_t length = kUrlBufferLength;
    // A NUL inside URL would end it early at the layer: such a URL is refused whole.
    if (URL.find('\0') == std::string::npos &&
        inet::InternetCanonicalizeUrl(URL.c_str(), buffer.data(), &length,
                                      static_cast<std::uint32_t>(Flags))) {
        const std::string canonical = buffer.substr(0, length);
        // A failed crack leaves buffers of NULs in m_current; falling through to the reset keeps
        // the getters from returning them.
        if (fCrackIntoRecord(*m_current, canonical)) {
            sTrimRecord(*m_current);
            return true;
        }
    }
    *m_current = Record{};
    return false;
}

bool URLParts::Canonicalize(const std::string& URL, std::int32_t Flags)
{
    return Canonicalize2(URL, Flags);
}

} // namespace Skiffline
