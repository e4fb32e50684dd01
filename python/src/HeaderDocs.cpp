#include "HeaderDocs.h"

#include <cstring>

namespace SkifflinePython {
namespace {

struct HeaderDoc {
    const char* cls;
    const char* member;
    const char* text;
};

constexpr HeaderDoc kHeaderDocs[] = {
#include "HeaderDocs.inc"
};

} // namespace

const char* headerDoc(const char* cls, const char* member)
{
    for (const HeaderDoc& doc : kHeaderDocs) {
        if (std::strcmp(doc.cls, cls) == 0 && std::strcmp(doc.member, member) == 0)
            return doc.text;
    }
    return nullptr;
}

} // namespace SkifflinePython
