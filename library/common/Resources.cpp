/*
 * Keeps the texts in an array built on the first call and indexed by resource number; entry 0 is
 * the empty text, so even an unknown number yields a lasting reference.
 */
#include "Resources.h"

#include <array>

namespace Skiffline {

const std::string& resourceText(int number)
{
    static const std::array<std::string, 6> texts = {
        std::string(),
        "WinInet-Skiffline",
        "Attempting to initialize internet functions",
        "Successfully initialized internet functions",
        "Successfully unloaded internet functions",
        "Server mandated an upload retry. Please try  to Upload the file again using the \"PUT\" "
        "verb.",
    };
    return number >= 1 && number <= 5 ? texts[number] : texts[0];
}

} // namespace Skiffline
