#include "Schemes.h"

#include "AsciiText.h"

#include <array>

namespace Skiffline::inet {

namespace {

using enum SessionKind;
using enum Transport;

constexpr std::array<Scheme, 11> kSchemes{{
    {"http", SKL_INTERNET_SCHEME_HTTP, SKL_INTERNET_DEFAULT_HTTP_PORT, true, Http, Clear, true},
    {"https", SKL_INTERNET_SCHEME_HTTPS, SKL_INTERNET_DEFAULT_HTTPS_PORT, true, Http, ImplicitTls,
     true},
    {"ftp", SKL_INTERNET_SCHEME_FTP, SKL_INTERNET_DEFAULT_FTP_PORT, true, FtpCommands, Clear,
     false},
    {"ftpes", SKL_INTERNET_SCHEME_UNKNOWN, SKL_INTERNET_DEFAULT_FTP_PORT, true, FtpCommands,
     ExplicitTls, false},
    {"ftps", SKL_INTERNET_SCHEME_UNKNOWN, 990, true, FtpCommands, ImplicitTls, false},
    {"sftp", SKL_INTERNET_SCHEME_UNKNOWN, 22, true, Sftp, Ssh, false},
    {"gopher", SKL_INTERNET_SCHEME_GOPHER, SKL_INTERNET_DEFAULT_GOPHER_PORT, true, None, Clear,
     false},
    {"file", SKL_INTERNET_SCHEME_FILE, 0, false, None, Clear, false},
    {"news", SKL_INTERNET_SCHEME_NEWS, 0, false, None, Clear, false},
    {"mailto", SKL_INTERNET_SCHEME_MAILTO, 0, false, None, Clear, false},
    {"socks", SKL_INTERNET_SCHEME_SOCKS, 0, true, None, Clear, false},
}};

} // namespace

const Scheme* findScheme(std::string_view name)
{
    for (const Scheme& scheme : kSchemes) {
        if (ascii::equalsIgnoringCase(name, scheme.name))
            return &scheme;
    }
    return nullptr;
}

const Scheme& httpScheme(bool secure)
{
    return kSchemes[secure ? 1 : 0];
}

const Scheme& ftpScheme()
{
    return kSchemes[2];
}

const Scheme* leadingScheme(std::string_view url)
{
    const std::size_t end = url.find("://");
    return end == std::string_view::npos ? nullptr : findScheme(url.substr(0, end));
}

} // namespace Skiffline::inet
