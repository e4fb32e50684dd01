// The lookup of the shared library. Qt's dialogs live in a module of their own in the folder
// "skiffline" next to the library's file, so that a program without Qt never loads Qt: the
// module is loaded only once the process has Qt Widgets loaded and a default backend is asked
// for. The build defines SKIFFLINE_QT_DIALOG_MODULE, the module's path relative to the
// library's folder.
#include "QtDialogFactory.h"
#include "QtDialogLookup.h"

#include <dlfcn.h>

#include <string>

namespace Skiffline {
namespace {

// Whether the process has Qt Widgets loaded; asks without loading it.
bool qtWidgetsLoaded()
{
    void* widgets = dlopen("libQt6Widgets.so.6", RTLD_NOLOAD | RTLD_LAZY);
    if (!widgets)
        return false;
    dlclose(widgets); // only drops the reference this look-up took
    return true;
}

// The module's path, taken from the file this library was loaded from; empty when that file
// cannot be told.
std::string modulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&qtDialogBackend), &info) == 0 || !info.dli_fname)
        return {};
    const std::string library = info.dli_fname;
    const std::size_t slash = library.rfind('/');
    if (slash == std::string::npos)
        return {};
    return library.substr(0, slash + 1) + SKIFFLINE_QT_DIALOG_MODULE;
}

// The module's factory; nullptr when the module is missing, cannot be loaded or lacks it.
// The module stays loaded for the rest of the process.
SkifflineQtDialogFactory loadFactory()
{
    const std::string path = modulePath();
    if (path.empty())
        return nullptr;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    auto factory = reinterpret_cast<SkifflineQtDialogFactory>(dlsym(module, SKIFFLINE_QT_DIALOG_FACTORY));
    if (!factory)
        dlclose(module);
    return factory;
}

} // namespace

DialogBackend* qtDialogBackend()
{
    if (!qtWidgetsLoaded())
        return nullptr;
    static const SkifflineQtDialogFactory factory = loadFactory();
    return factory ? factory() : nullptr;
}

} // namespace Skiffline
