// Placeholder until the FTP operations land.
#include "../Connections.h"
#include "../InternetApi.h"
#include "../LastError.h"

namespace Skiffline::inet {
// Answers FTP calls without contacting a server: each function ignores its arguments, hence
// unnamed, and passes the same code, 12004, to fail(). Those that return a handle then give back
// null.
std::shared_ptr<Handle> openFtpConnection(const SessionHandle&, std::string_view, std::uint16_t,
                                          const char*, const char*, std::uint32_t)
{
    fail(12004);
    return nullptr;
}
HINTERNET FtpOpenFile(HINTERNET, const char*, std::uint32_t, std::uint32_t, std::uintptr_t)
{
    fail(12004);
    return nullptr;
}
// The FindData record stays unwritten, so its contents mean nothing after this call.
HINTERNET FtpFindFirstFile(HINTERNET, const char*, FindData*, std::uint32_t, std::uintptr_t)
{
    fail(12004);
    return nullptr;
}
// From here on fail()'s own result is the return value, so changing what it returns changes what
// these callers see.
bool InternetFindNextFile(HINTERNET, FindData*) { return fail(12004); }
// Neither the buffer nor the length is touched.
bool FtpGetCurrentDirectory(HINTERNET, char*, std::uint32_t*) { return fail(12004); }
bool FtpSetCurrentDirectory(HINTERNET, const char*) { return fail(12004); }
bool FtpCreateDirectory(HINTERNET, const char*) { return fail(12004); }
bool FtpDeleteFile(HINTERNET, const char*) { return fail(12004); }
bool FtpRenameFile(HINTERNET, const char*, const char*) { return fail(12004); }
} // namespace Skiffline::inet
