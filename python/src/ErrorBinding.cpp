/*
 * Turns the library's errors into Python exceptions. bindErrors runs first: it creates the
 * exception classes from their Python source and keeps references to them, so the two setters must
 * not be called before it, while those pointers are still null. From then on a Skiffline::Error
 * that leaves a bound function reaches the translator and becomes the general class, while a
 * collection's lookup calls setLookupError itself, since only it knows the key.
 */
#include "ErrorBinding.h"

#include "Bindings.h"
#include "PythonSource.h"
#include "Text.h"

namespace SkifflinePython {
namespace {

// The exception classes are Python classes: a client's code raises, catches and pickles them
// like any other exception, and the lookup errors can be IndexError and KeyError as well.
constexpr const char* kErrorClasses = R"python(
class Error(Exception):
    """A failure with the five fields of the library's error record."""

    def __init__(self, Number=0, Source="", Description="", HelpFile="", HelpContext=0):
        super().__init__(Number, Source, Description, HelpFile, HelpContext)
        self.Number = Number
        self.Source = Source
        self.Description = Description
        self.HelpFile = HelpFile
        self.HelpContext = HelpContext

    def __str__(self):
        return self.Description


class ItemIndexError(Error, IndexError):
    """Error 9 from a collection asked for a position it does not have."""

    Key = None

    def __str__(self):
        return "%s (Error %d): position %r" % (self.Description, self.Number, self.Key)


class ItemKeyError(Error, KeyError):
    """Error 9 from a collection asked for a name it does not have."""

    Key = None

    def __str__(self):
        return "%s (Error %d): name %r" % (self.Description, self.Number, self.Key)
)python";

// The classes, kept for the life of the process (the module never goes).
PyObject* g_error = nullptr;
PyObject* g_indexError = nullptr;
PyObject* g_keyError = nullptr;

py::object instance(PyObject* type, const Skiffline::Error& error)
{
    // Calls the class with its five fields by position, so the order must stay that of __init__ in
    // the Python source.
    return py::reinterpret_borrow<py::object>(type)(error.Number(), toPython(error.Source()),
                                                    toPython(error.Description()),
                                                    toPython(error.HelpFile()), error.HelpContext());
}

void raiseAs(PyObject* type, const py::object& value)
{
    // This only sets Python's error indicator, which takes its own reference to value; nothing is
    // thrown here.
    PyErr_SetObject(type, value.ptr());
}

} // namespace

void setPythonError(const Skiffline::Error& error)
{
    raiseAs(g_error, instance(g_error, error));
}

void setLookupError(const Skiffline::Error& error, LookupKind kind, py::handle key)
{
    PyObject* type = kind == LookupKind::Position ? g_indexError : g_keyError;
    py::object value = instance(type, error);
    // Key is set after construction because __init__ has no parameter for it.
    value.attr("Key") = key;
    raiseAs(type, value);
}

void bindErrors(py::module_& m)
{
    definePythonClasses(m, kErrorClasses, {"Error", "ItemIndexError", "ItemKeyError"});
    g_error = m.attr("Error").ptr();
    g_indexError = m.attr("ItemIndexError").ptr();
    g_keyError = m.attr("ItemKeyError").ptr();
    // ptr() gives borrowed pointers, so without these references, deleting a class from the module
    // could leave them dangling.
    for (PyObject* type : {g_error, g_indexError, g_keyError})
        Py_INCREF(type);

    // Any other C++ exception leaves the lambda again, and pybind11 offers it to the next
    // translator.
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised)
                std::rethrow_exception(raised);
        } catch (const Skiffline::Error& error) {
            // Building the exception can itself fail in Python; that failure is then reported in
            // its place.
            try {
                setPythonError(error);
            } catch (py::error_already_set& failed) {
                failed.restore();
            }
        }
    });
}

} // namespace SkifflinePython
