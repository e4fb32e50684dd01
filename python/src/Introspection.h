// What help() and inspect read of the module: its classes and functions belong to the package
// "skiffline" (not to the extension skiffline._skiffline), the members of the library's classes
// carry the public headers' text (HeaderDocs.cpp), and every function that is not overloaded
// has a text signature, so that inspect.signature shows its parameters and defaults (their
// types are the stub's, _skiffline.pyi).
#pragma once

#include <pybind11/pybind11.h>

namespace SkifflinePython {

namespace py = pybind11;

// Applies the above to everything bound in m, once, after the bindings; the module's pybind11
// signatures must be turned off while binding (py::options), as the text signature replaces
// them.
void makeIntrospectable(py::module_& m, const char* packageName);

} // namespace SkifflinePython
