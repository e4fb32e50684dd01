// The lookup of the static library: the Qt dialogs are linked into the same program.
#include "QtDialogFactory.h"
#include "QtDialogLookup.h"

namespace Skiffline {

DialogBackend* qtDialogBackend()
{
    return skiffline_qt_dialog_backend();
}

} // namespace Skiffline
