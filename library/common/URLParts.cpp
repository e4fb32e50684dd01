// Placeholder until URL cracking lands.
#include <Skiffline/URLParts.h>

#include "UrlRecord.h"

namespace Skiffline {
struct URLParts::Record : UrlRecord {};
URLParts::URLParts() : m_current(std::make_unique<Record>()) {}
URLParts::~URLParts() = default;
std::string URLParts::SchemeName() const { return m_current->scheme; }
sklInternetSchemes URLParts::SchemeType() const { return static_cast<sklInternetSchemes>(m_current->schemeNumber); }
std::string URLParts::HostName() const { return m_current->hostName; }
std::int16_t URLParts::Port() const { return static_cast<std::int16_t>(m_current->port); }
std::string URLParts::UserName() const { return m_current->userName; }
std::string URLParts::UrlPath() const { return m_current->urlPath; }
std::string URLParts::ExtraInfo() const { return m_current->extraInfo; }
bool URLParts::Canonicalize2(const std::string&, std::int32_t) { return false; }
bool URLParts::Canonicalize(const std::string&, std::int32_t) { return false; }
} // namespace Skiffline
