// How the library's texts and its Variant cross into Python and back.
//
// The library's texts are bytes, UTF-8 where they are text at all. They reach Python as str
// decoded with "surrogateescape", the way Python decodes file names, so that any bytes come back
// unchanged; from Python a text may be a str (encoded the same way), bytes, or a path-like object.
#pragma once

#include <Skiffline/Variant.h>

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace SkifflinePython {

namespace py = pybind11;

// A text argument or result of the library, converted as above.
struct Text {
    std::string value;
};

// An optional text argument (None: not given) as the library takes it.
inline std::optional<std::string> optionalText(const std::optional<Text>& text)
{
    return text ? std::optional<std::string>(text->value) : std::nullopt;
}

// A float of the library (a progress factor, rounded to two places) as the double of its
// shortest decimal form: 40.96f reaches Python as 40.96, not as 40.959999084472656.
double decimalValue(float value);

// The library's text as a Python str.
py::str toPython(const std::string& text);
// A Python str, bytes or path-like object as the library's text; false for anything else.
bool fromPython(py::handle object, std::string& text);

} // namespace SkifflinePython

namespace pybind11::detail {

template <>
struct type_caster<SkifflinePython::Text> {
    PYBIND11_TYPE_CASTER(SkifflinePython::Text, const_name("str"));

    bool load(handle source, bool)
    {
        return SkifflinePython::fromPython(source, value.value);
    }
    static handle cast(const SkifflinePython::Text& text, return_value_policy, handle)
    {
        return SkifflinePython::toPython(text.value).release();
    }
};

// None is the missing-argument marker; an int, float or str is the number or text it holds.
template <>
struct type_caster<Skiffline::Variant> {
    PYBIND11_TYPE_CASTER(Skiffline::Variant, const_name("int | float | str | None"));

    bool load(handle source, bool convert);
    static handle cast(const Skiffline::Variant& variant, return_value_policy, handle);
};

} // namespace pybind11::detail
