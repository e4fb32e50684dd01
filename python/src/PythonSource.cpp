#include "PythonSource.h"

#include <pybind11/eval.h>

namespace SkifflinePython {

void definePythonClasses(py::module_& m, const char* source, std::initializer_list<const char*> names)
{
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    // Shown as skiffline.Name, the name a client imports them by.
    scope["__name__"] = "skiffline";
    py::exec(source, scope);
    for (const char* name : names)
        m.attr(name) = scope[name];
}

} // namespace SkifflinePython
