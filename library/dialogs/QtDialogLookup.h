// Where the default backend finds Qt's dialogs. The shared library loads them from its
// module only in a process that has Qt Widgets loaded; the static library has them linked in.
#pragma once

#include <Skiffline/DialogBackend.h>

namespace Skiffline {

// Qt's dialogs when the process runs a QApplication on the calling thread; otherwise nullptr
// (also when the module is missing or cannot be loaded).
DialogBackend* qtDialogBackend();

} // namespace Skiffline
