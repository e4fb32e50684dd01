// The parts of the module, each bound by its own file.
#pragma once

#include <pybind11/pybind11.h>

namespace SkifflinePython {

namespace py = pybind11;

void bindErrors(py::module_& m);
void bindConstants(py::module_& m);
void bindEventInterfaces(py::module_& m);
void bindCollections(py::module_& m);
void bindUrlParts(py::module_& m);
void bindDialogBackends(py::module_& m);
void bindHttp(py::module_& m);
void bindFtp(py::module_& m);
void bindQueue(py::module_& m);

} // namespace SkifflinePython
