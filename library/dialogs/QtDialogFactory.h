// The one entry point of the Qt dialog module: the library asks it for the backend of the
// calling thread. Everything else in the module stays hidden.
#pragma once

#include <Skiffline/DialogBackend.h>

// The name the library looks the factory up by.
#define SKIFFLINE_QT_DIALOG_FACTORY "skiffline_qt_dialog_backend"

extern "C" {

// Qt's dialogs when the process runs a QApplication and the calling thread is its thread;
// otherwise nullptr.
__attribute__((visibility("default"))) Skiffline::DialogBackend* skiffline_qt_dialog_backend();

using SkifflineQtDialogFactory = Skiffline::DialogBackend* (*)();

} // extern "C"
