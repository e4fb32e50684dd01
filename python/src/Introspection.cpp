#include "Introspection.h"

#include "HeaderDocs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace SkifflinePython {
namespace {

// The built-in function of a method of a class (an instancemethod) or of a function of the
// module; nullptr for anything else.
PyObject* functionOf(py::handle object)
{
    PyObject* function = object.ptr();
    if (PyInstanceMethod_Check(function))
        function = PyInstanceMethod_GET_FUNCTION(function);
    return function && PyCFunction_Check(function) ? function : nullptr;
}

// The pybind11 record of such a function; nullptr for any other object.
py::detail::function_record* recordOf(py::handle object)
{
    PyObject* function = functionOf(object);
    if (!function)
        return nullptr;
    PyObject* self = PyCFunction_GET_SELF(function);
    if (!self || !PyCapsule_CheckExact(self))
        return nullptr;
    const auto capsule = py::reinterpret_borrow<py::capsule>(self);
    if (!py::detail::is_function_record_capsule(capsule))
        return nullptr;
    return capsule.get_pointer<py::detail::function_record>();
}

// Whether Python's parser reads text as a literal, as a text signature's defaults must be.
bool isLiteral(const char* text)
{
    try {
        py::module_::import("ast").attr("literal_eval")(text);
        return true;
    } catch (const py::error_already_set&) {
        return false;
    }
}

// The parameters of a function in the form of a text signature ("(self, /, Path='')"), from
// its pybind11 record; empty when a default is no literal that the form can carry.
std::string textSignature(const py::detail::function_record& record)
{
    std::string parameters;
    const auto add = [&](const std::string& parameter) {
        if (!parameters.empty())
            parameters += ", ";
        parameters += parameter;
    };
    const std::size_t named = record.nargs - (record.has_args ? 1 : 0) - (record.has_kwargs ? 1 : 0);
    const std::size_t positionalOnly =
        std::max<std::size_t>(record.nargs_pos_only, record.is_method ? 1 : 0);
    for (std::size_t i = 0; i < named; ++i) {
        if (i == record.nargs_pos)
            add(record.has_args ? "*args" : "*");
        const bool known = i < record.args.size() && record.args[i].name;
        std::string parameter = known ? record.args[i].name
                                : (i == 0 && record.is_method)
                                    ? "self"
                                    : "arg" + std::to_string(i - (record.is_method ? 1 : 0));
        if (i < record.args.size() && record.args[i].descr) {
            if (!isLiteral(record.args[i].descr))
                return {};
            parameter += "=" + std::string(record.args[i].descr);
        }
        add(parameter);
        if (i + 1 == positionalOnly)
            add("/");
    }
    if (record.has_args && named <= record.nargs_pos)
        add("*args");
    if (record.has_kwargs)
        add("**kwargs");
    return "(" + parameters + ")";
}

// Gives a function its text signature and the package as its module and, when cls (a C++
// class's name) documents the function's name, that text as its docstring.
void describeFunction(py::handle object, const char* cls, const py::str& package)
{
    py::detail::function_record* record = recordOf(object);
    if (!record || record->next || !record->def)
        return; // not pybind11's, or overloaded: left as it is
    const char* own = cls ? headerDoc(cls, record->name) : nullptr;
    std::string doc = own ? own : (record->doc ? record->doc : "");
    const std::string signature = textSignature(*record);
    if (!signature.empty())
        doc = std::string(record->name) + signature + "\n--\n\n" + doc;
    std::free(const_cast<char*>(record->def->ml_doc));
    record->def->ml_doc = strdup(doc.c_str());
    py::handle(functionOf(object)).attr("__module__") = package;
}

} // namespace

void makeIntrospectable(py::module_& m, const char* packageName)
{
    const py::object extensionName = m.attr("__name__");
    const py::str package(packageName);
    const py::object property = py::module_::import("builtins").attr("property");
    for (const auto item : py::reinterpret_borrow<py::dict>(m.attr("__dict__"))) {
        const py::handle value = item.second;
        if (PyType_Check(value.ptr())) {
            if (!py::hasattr(value, "__module__") || !py::object(value.attr("__module__")).equal(extensionName))
                continue;
            value.attr("__module__") = package;
            const std::string cls = py::str(value.attr("__name__"));
            for (const auto member : py::dict(value.attr("__dict__"))) {
                const std::string name = py::str(member.first);
                if (py::isinstance(member.second, property)) {
                    if (const char* doc = headerDoc(cls.c_str(), name.c_str()))
                        member.second.attr("__doc__") = py::str(doc);
                } else {
                    describeFunction(member.second, cls.c_str(), package);
                }
            }
        } else {
            describeFunction(value, nullptr, package);
        }
    }
}

} // namespace SkifflinePython
