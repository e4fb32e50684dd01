// One-line texts of the Internet codes (12001 up) and of the system codes the library meets.
#pragma once

#include <cstdint>

namespace Skiffline::inet {

// The text of an Internet code, or null when the layer has none.
const char* internetMessageText(std::uint32_t code) noexcept;
// The text of a system code (2 file not found, 5 access denied, ...), or null.
const char* systemMessageText(std::uint32_t code) noexcept;

} // namespace Skiffline::inet
