// URLParts: its parts are read-only properties; the port raises Error 6 above 32767.
#include "Bindings.h"
#include "Text.h"

#include <Skiffline/URLParts.h>

namespace SkifflinePython {

using namespace pybind11::literals;

// Call it once per import, as pybind11 refuses to register the same C++ type twice. The bound
// calls keep the GIL, since no call guard releases it here.
void bindUrlParts(py::module_& m)
{
    using Skiffline::URLParts;
    py::class_<URLParts> cls(m, "URLParts", "Canonicalises a URL and shows its parts.");
    cls.def(py::init<>(), "A new object with every part blank.");

    // Turns a pointer to a text getter into a property getter. Wrapping the result in Text selects
    // the caster that keeps bytes that are not UTF-8; a bare std::string would make pybind11 raise
    // on them. The pointer is captured by value because the getter outlives this function.
    const auto text = [](std::string (URLParts::*part)() const) {
        return [part](const URLParts& self) { return Text{(self.*part)()}; };
    };
    cls.def_property_readonly("SchemeName", text(&URLParts::SchemeName),
                              "Scheme of the last URL cracked, as text (\"http\").");
    // The cast hands Python a plain int, whatever type SchemeType returns.
    cls.def_property_readonly(
        "SchemeType", [](const URLParts& self) { return static_cast<std::int32_t>(self.SchemeType()); },
        "Scheme number of the last URL cracked; 0 (SKL_INTERNET_SCHEME_DEFAULT) when blank, "
        "SKL_INTERNET_SCHEME_UNKNOWN for sftp, ftps and ftpes, which have no number.");
    cls.def_property_readonly("HostName", text(&URLParts::HostName), "The host name.");
    cls.def_property_readonly("Port", &URLParts::Port,
                              "The port written, else the scheme's default (22 for sftp, 990 "
                              "for ftps, 21 for ftpes); raises Error 6 (overflow) for a port "
                              "above 32767, leaving the object unchanged.");
    cls.def_property_readonly("UserName", text(&URLParts::UserName), "The user name.");
    cls.def_property_readonly("UrlPath", text(&URLParts::UrlPath), "The path, escapes decoded.");
    cls.def_property_readonly("ExtraInfo", text(&URLParts::ExtraInfo),
                              "The query and fragment part, escapes decoded.");
    // Taking Text lets URL be a str, bytes or path-like object. Anything else, or Flags outside 32
    // signed bits such as 2147483648, raises TypeError before the library is called.
    cls.def("Canonicalize2",
            [](URLParts& self, const Text& URL, std::int32_t Flags) { return self.Canonicalize2(URL.value, Flags); },
            "URL"_a, "Flags"_a,
            "Canonicalises URL with Flags (a combination of sklICUFlags), then cracks the result "
            "into this object.");
    cls.def("Canonicalize",
            [](URLParts& self, const Text& URL, std::int32_t Flags) { return self.Canonicalize(URL.value, Flags); },
            "URL"_a, "Flags"_a, "The same as Canonicalize2.");
}

} // namespace SkifflinePython
