// Placeholder until the HTTP operations land.
#include "../Connections.h"
#include "../InternetApi.h"
#include "../LastError.h"

namespace Skiffline::inet {
// Ignores its arguments and records 12004 before returning null, so a caller must test the pointer
// before using it.
std::shared_ptr<Handle> openHttpConnection(const SessionHandle&, std::string_view, std::uint16_t,
                                           const char*, const char*, std::uint32_t)
{
    fail(12004);
    return nullptr;
}
// The null handle signals the failure; the reason is left in the last error.
HINTERNET HttpOpenRequest(HINTERNET, const char*, std::string_view, const char*, const char*,
                          const char* const*, std::uint32_t, std::uintptr_t)
{
    fail(12004);
    return nullptr;
}
bool HttpAddRequestHeaders(HINTERNET, const char*, std::uint32_t, std::uint32_t) { return fail(12004); }
bool HttpSendRequest(HINTERNET, const char*, std::uint32_t, const void*, std::uint32_t) { return fail(12004); }
// Neither the buffer nor the length and index are written, so they hold the caller's own values
// after the false.
bool HttpQueryInfo(HINTERNET, std::uint32_t, void*, std::uint32_t*, std::uint32_t*) { return fail(12004); }
bool HttpSendRequestEx(HINTERNET, const InternetBuffers*, InternetBuffers*, std::uint32_t, std::uintptr_t) { return fail(12004); }
bool HttpEndRequest(HINTERNET, InternetBuffers*, std::uint32_t, std::uintptr_t) { return fail(12004); }
// Unlike the functions above, this one records no error: it returns 0 and leaves the void**
// untouched.
std::uint32_t InternetErrorDlg(std::int32_t, HINTERNET, std::uint32_t, std::uint32_t, void**) { return 0; }
} // namespace Skiffline::inet
