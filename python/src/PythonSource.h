// Classes of the module that are written in Python: the exceptions and the event interfaces.
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>

namespace SkifflinePython {

namespace py = pybind11;

// Runs source (Python defining classes, shown as members of the package "skiffline") and puts
// the named classes in m.
void definePythonClasses(py::module_& m, const char* source, std::initializer_list<const char*> names);

} // namespace SkifflinePython
