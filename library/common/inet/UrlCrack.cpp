// Placeholder until URL cracking lands.
#include "InternetApi.h"
#include "LastError.h"

namespace Skiffline::inet {
bool InternetCrackUrl(const char*, std::uint32_t, std::uint32_t, UrlComponents*) { return fail(12006); }
bool InternetCanonicalizeUrl(const char*, char*, std::uint32_t*, std::uint32_t) { return fail(12005); }
} // namespace Skiffline::inet
