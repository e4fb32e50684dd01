// The process's current directory, where dialogs start when the caller names no folder.
#pragma once

#include <string>

namespace Skiffline {

// The current directory's path; empty when it cannot be read (removed, no access).
std::string currentDirectory();

} // namespace Skiffline
