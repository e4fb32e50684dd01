// Local file failures as the system codes the library reports (2, 3, 5, 32, 80, 112, ...).
#pragma once

#include <cstdint>

namespace Skiffline::inet {

// The system code for an errno value. creating: the call created a file, so a missing entry
// is the path's folder (3) rather than the file (2).
std::int32_t systemErrorFromErrno(int error, bool creating = false) noexcept;

} // namespace Skiffline::inet
