#include "CrackUrl.h"

#include "inet/InternetApi.h"
#include "RecordCrack.h"

namespace Skiffline {

namespace {
constexpr std::uint32_t kEncodeSpacesOnly = 0x04000000;
} // namespace

bool fCrackUrl(UrlRecord& record, const std::string& url)
{
    std::string canonical(kUrlBufferLength, '\0');
    if (!fCrackIntoRecord(record, url))
        return false;

    // The crack decoded the query and fragment; their spaces go out again as %20. When that
    // fails the extra information stays as cracked.
    if (!record.extraInfo.empty()) {
        std::uint32_t length = kUrlBufferLength;
        if (inet::InternetCanonicalizeUrl(record.extraInfo.c_str(), canonical.data(), &length,
                                          kEncodeSpacesOnly))
            record.extraInfo = canonical.substr(0, length);
    }
    sTrimRecord(record);
    return true;
}

} // namespace Skiffline
