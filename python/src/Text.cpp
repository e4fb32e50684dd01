/*
 * Converts text, floats and Variants between C++ and Python. Strings are UTF-8 on the C++ side,
 * and bytes that are not valid UTF-8 survive the trip in both directions. The loading functions
 * report a refusal by returning false with no Python error left set, so that pybind11 can try
 * another overload or raise its own TypeError.
 */
#include "Text.h"

#include <charconv>
#include <cstdint>

namespace SkifflinePython {

double decimalValue(float value)
{
    // The shortest digits that identify the float are read back as a double: 33.33f gives "33.33"
    // and then 33.33, where plain widening gives about 33.3300018.
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    double decimal = value;
    std::from_chars(digits, written.ptr, decimal);
    return decimal;
}

py::str toPython(const std::string& text)
{
    // A stray byte such as 0xE9 becomes the lone surrogate U+DCE9, which fromPython turns back
    // into the same byte.
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                             "surrogateescape");
    if (!decoded)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

bool fromPython(py::handle object, std::string& text)
{
    if (object.is_none())
        return false;
    py::object path = py::reinterpret_borrow<py::object>(object);
    if (!PyUnicode_Check(object.ptr()) && !PyBytes_Check(object.ptr())) {
        // A path-like object gives its str or bytes through os.fspath.
        PyObject* fspath = PyOS_FSPath(object.ptr());
        if (!fspath) {
            PyErr_Clear();
            return false;
        }
        path = py::reinterpret_steal<py::object>(fspath);
    }
    if (PyBytes_Check(path.ptr())) {
        // Bytes are taken as they are, without a check that they are UTF-8.
        text.assign(PyBytes_AS_STRING(path.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(path.ptr())));
        return true;
    }
    PyObject* encoded = PyUnicode_AsEncodedString(path.ptr(), "utf-8", "surrogateescape");
    // Fails for surrogates that stand for no byte, such as U+D800.
    if (!encoded) {
        PyErr_Clear();
        return false;
    }
    text.assign(PyBytes_AS_STRING(encoded), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded)));
    Py_DECREF(encoded);
    return true;
}

} // namespace SkifflinePython

namespace pybind11::detail {

bool type_caster<Skiffline::Variant>::load(handle source, bool)
{
    if (source.is_none()) {
        value = Skiffline::Variant::Missing();
        return true;
    }
    if (PyLong_Check(source.ptr())) { // bool among them, as 0 and 1
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(source.ptr(), &overflow);
        // 2**63 does not fit and is stored as the double 9223372036854775808.0; 10**400 is too
        // large even for a double and is refused below.
        if (overflow != 0)
            value = Skiffline::Variant(PyLong_AsDouble(source.ptr()));
        else
            value = Skiffline::Variant(static_cast<std::int64_t>(number));
        return !PyErr_Occurred() || (PyErr_Clear(), false);
    }
    if (PyFloat_Check(source.ptr())) {
        value = Skiffline::Variant(PyFloat_AS_DOUBLE(source.ptr()));
        return true;
    }
    if (PyUnicode_Check(source.ptr()) || PyBytes_Check(source.ptr())) {
        std::string text;
        if (!SkifflinePython::fromPython(source, text))
            return false;
        value = Skiffline::Variant(std::move(text));
        return true;
    }
    return false;
}

handle type_caster<Skiffline::Variant>::cast(const Skiffline::Variant& variant, return_value_policy,
                                             handle)
{
    if (variant.IsMissing())
        return none().release();
    const std::string text = variant.ToText();
    if (variant.IsText())
        return SkifflinePython::toPython(text).release();
    // A number is a whole one when its text reads back as the same 64-bit value; else a double.
    std::int64_t whole = 0;
    // For the text "200" the parse reaches the end and gives an int; for "1.5" it stops at the
    // dot, so the value goes out as a float.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (error == std::errc() && end == text.data() + text.size() &&
        variant == Skiffline::Variant(whole))
        return PyLong_FromLongLong(whole);
    return PyFloat_FromDouble(variant.ToDouble());
}

} // namespace pybind11::detail
