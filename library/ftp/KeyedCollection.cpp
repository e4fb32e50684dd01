#include "KeyedCollection.h"

#include "CaseFold.h"
#include "ErrorReporting.h"

namespace Skiffline {

namespace {
// Run-time errors carry the library's name as their Source.
constexpr const char* kCollectionSource = "Skiffline";

[[noreturn]] void raiseRuntime(std::int32_t number)
{
    raiseError(number, kCollectionSource, runtimeErrorText(number));
}
} // namespace

std::string collectionKey(std::string_view name)
{
    return foldCase(name);
}

void raiseLookupError() { raiseRuntime(kErrorSubscript); }
void raiseDuplicateKeyError() { raiseRuntime(kErrorDuplicateKey); }
void raiseOverflowError() { raiseRuntime(kErrorOverflow); }

} // namespace Skiffline
