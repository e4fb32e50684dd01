// Splits a connection's URL into its parts for the HTTP and FTP classes.
#pragma once

#include "UrlRecord.h"

#include <string>

namespace Skiffline {

// Cracks url into record with escapes decoded; the extra information then has its spaces
// encoded again as %20, unless it holds a control character from an escape (%0A), which the
// canonicaliser refuses: then it stays as cracked, and the HTTP layer encodes its spaces and
// controls for the wire. False when the URL cannot be cracked (the record must not be relied
// on). Raises nothing.
bool fCrackUrl(UrlRecord& record, const std::string& url);

} // namespace Skiffline
