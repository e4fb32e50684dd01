// Placeholder until URL cracking lands.
#include "CrackUrl.h"

namespace Skiffline {
bool fCrackUrl(UrlRecord&, const std::string&) { return false; }
} // namespace Skiffline
