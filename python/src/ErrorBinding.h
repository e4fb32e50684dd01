// Skiffline::Error in Python: the exception class skiffline.Error, and its two kinds for a
// collection's lookups, which are also IndexError and KeyError.
#pragma once

#include <Skiffline/Error.h>

#include <pybind11/pybind11.h>

namespace SkifflinePython {

namespace py = pybind11;

// The lookup that raised Error 9 in a collection: by position or by name.
enum class LookupKind { Position, Name };

// Sets the Python error for error, as skiffline.Error.
void setPythonError(const Skiffline::Error& error);
// Sets the Python error for a lookup's Error 9, keeping the key that was asked for.
void setLookupError(const Skiffline::Error& error, LookupKind kind, py::handle key);

} // namespace SkifflinePython
