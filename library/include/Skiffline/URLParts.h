/// \file
/// Canonicalises a URL and shows its parts.
#pragma once

#include <Skiffline/Constants.h>
#include <Skiffline/Export.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Skiffline {

/// The parts of the last URL that Canonicalize2 (or Canonicalize) canonicalised and cracked.
/// The schemes cracked are those of sklInternetSchemes (ftp, gopher, http, https, file, news,
/// mailto, socks) and sftp, ftps and ftpes, which FTP::Connect also takes.
class SKIFFLINE_EXPORT URLParts {
public:
    /// A new object: every part blank, SchemeType 0, Port 0.
    URLParts();
    /// Releases the parts.
    ~URLParts();
    /// Not copyable.
    URLParts(const URLParts&) = delete;
    /// Not assignable.
    URLParts& operator=(const URLParts&) = delete;

    /// Scheme of the last URL cracked, as text ("http").
    std::string SchemeName() const;
    /// Scheme number of the last URL cracked; 0 (SKL_INTERNET_SCHEME_DEFAULT) when blank,
    /// SKL_INTERNET_SCHEME_UNKNOWN for sftp, ftps and ftpes, which have no number.
    sklInternetSchemes SchemeType() const;
    /// The host name of the last URL cracked.
    std::string HostName() const;
    /// The port written, else the scheme's default (22 for sftp, 990 for ftps, 21 for ftpes);
    /// raises Error 6 (overflow) for a port above 32767, leaving the object unchanged.
    std::int16_t Port() const;
    /// The user name of the last URL cracked.
    std::string UserName() const;
    /// The path, escapes decoded.
    std::string UrlPath() const;
    /// The query and fragment part, escapes decoded.
    std::string ExtraInfo() const;

    /// Canonicalises URL with Flags (a combination of sklICUFlags), then cracks the result into
    /// this object. False, and every part blank, when either step fails.
    bool Canonicalize2(const std::string& URL, std::int32_t Flags);
    /// The same as Canonicalize2.
    bool Canonicalize(const std::string& URL, std::int32_t Flags);

private:
    struct Record;
    std::unique_ptr<Record> m_current;
};

} // namespace Skiffline
