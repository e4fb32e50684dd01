#include "QtDialogFactory.h"

#include "QtDialogBackend.h"

Skiffline::DialogBackend* skiffline_qt_dialog_backend()
{
    // The backend keeps no state: one serves every call on the application's thread.
    static Skiffline::QtDialogBackend backend;
    return Skiffline::QtDialogBackend::available() ? &backend : nullptr;
}
