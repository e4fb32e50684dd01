#include "HttpBinding.h"

#include "Bindings.h"
#include "ClientObject.h"
#include "Text.h"

#include <pybind11/stl.h>

#include <optional>

namespace SkifflinePython {

using namespace pybind11::literals;

void HttpListener::StatusChanged(const std::string& Status)
{
    // Text only wraps the C++ string here; the Python str is made inside the relay's call, once
    // the GIL is held.
    m_relay.notify(HttpObject::StatusChanged, Text{Status});
}

void HttpListener::FileProgress(float Factor)
{
    m_relay.notify(HttpObject::FileProgress, decimalValue(Factor));
}

// Without a handler or sink method the answer function is not called, and Cancel keeps the value
// it came with.
void HttpListener::Redirect(const std::string& RequestedURL,
                                    const std::string& RedirectedURL, bool& Cancel)
{
    // The out-argument is the handler's answer (the library does not read it back).
    m_relay.ask(
        HttpObject::Redirect,
        [&](const py::object& answer) {
            // A handler that returns nothing gives None, which leaves Cancel alone. Anything else
            // is judged by Python truth, so 0 or an empty string clears it and 1 sets it. A
            // __bool__ that raises ends the operation with that exception.
            if (!answer.is_none())
                Cancel = py::bool_(answer);
        },
        Text{RequestedURL}, Text{RedirectedURL});
}

void bindHttp(py::module_& m)
{
    using Self = HttpObject;
    py::class_<Self> cls(m, "HTTP", collectedThroughRelay<Self>(),
                         "The HTTP and HTTPS client: one session, one connection and one current "
                         "request at a time.");
    cls.def(py::init<>(), "A new object holds no handles and raises Internet errors.");

    defClientMembers(cls, ClientDocs{
        "Whether a failed Internet call raises an error (True in a new object).",
        "Displays the standard Windows FileOpen dialog box.",
        "Initializes the Win32 Internet functions so that they can be used from the class and the "
        "client.",
        "The method closes all open internet handles and releases other resources held internally.",
        "Cleanup."});
    cls.def("ImpersonateBrowser",
            [](Self& self, const Text& userAgent) {
                runReleased(self, [&] { self.client().ImpersonateBrowser(userAgent.value); });
            },
            "userAgent"_a, "Allows you to customize the UserAgent string.");
    cls.def("Upload",
            [](Self& self, const Text& FileName, bool ReplaceFileOnServerIfExists,
               const Text& DialogTitle, std::int32_t hWnd, const Text& Filter,
               const Text& StartInDirectory) {
                return runReleased(self, [&] {
                    return Text{self.client().Upload(FileName.value, ReplaceFileOnServerIfExists,
                                                   DialogTitle.value, hWnd, Filter.value,
                                                   StartInDirectory.value)};
                });
            },
            "FileName"_a = "", "ReplaceFileOnServerIfExists"_a = false, "DialogTitle"_a = "",
            "hWnd"_a = 0, "Filter"_a = "All Files|*.*", "StartInDirectory"_a = "",
            "Uploads the specified local file to the server using either the POST or PUT method.");
    cls.def("Download",
            [](Self& self, const Text& FileName, const Text& InitialFileName, bool OverWriteIfPresent,
               const Text& DialogTitle, std::int32_t hWnd, const Text& Filter,
               const Text& StartInDirectory, bool ResumeIfPresent) {
                return runReleased(self, [&] {
                    return Text{self.client().Download(FileName.value, InitialFileName.value,
                                                     OverWriteIfPresent, DialogTitle.value, hWnd,
                                                     Filter.value, StartInDirectory.value,
                                                     ResumeIfPresent)};
                });
            },
            "FileName"_a = "", "InitialFileName"_a = "", "OverWriteIfPresent"_a = false,
            "DialogTitle"_a = "", "hWnd"_a = 0, "Filter"_a = "All Files|*.*",
            "StartInDirectory"_a = "", "ResumeIfPresent"_a = false,
            "Saves the referenced WWW resource as a persisted file on the hard disk.");
    cls.def("HTML",
            [](Self& self) { return runReleased(self, [&] { return Text{self.client().HTML()}; }); },
            "Returns the contents of a text file located on a remote server.");
    cls.def("Body",
            [](Self& self) {
                const std::string body = runReleased(self, [&] { return self.client().Body(); });
                return py::bytes(body);
            },
            "Returns the body of the current request as bytes, whatever its content type.");
    cls.def("QueryInfo",
            [](Self& self, std::int32_t InfoLevel, const Skiffline::Variant& IgnoreErrAndReturnValueIfNull) {
                return runReleased(self, [&] {
                    return self.client().QueryInfo(InfoLevel, IgnoreErrAndReturnValueIfNull);
                });
            },
            "InfoLevel"_a, "IgnoreErrAndReturnValueIfNull"_a = py::none(),
            "Retrieves header information associated with an HTTP request.");
    cls.def("AddHeaders",
            [](Self& self, const Text& Header, std::int32_t RequestFlags) {
                return runReleased(self, [&] { return self.client().AddHeaders(Header.value, RequestFlags); });
            },
            "Header"_a, "RequestFlags"_a,
            "Adds one or more free-format headers to the HTTP request handle and is intended for "
            "use by sophisticated clients that need detailed control over the exact request sent "
            "to the HTTP server.");
    cls.def("SendRequest",
            [](Self& self, const std::optional<Text>& OptionalData) {
                return runReleased(self, [&] { return self.client().SendRequest(optionalText(OptionalData)); });
            },
            "OptionalData"_a = py::none(),
            "The method sends the appended headers to the server immediately if the "
            "SendImmediately argument is true (by default).\n\n"
            "There is no SendImmediately argument: every call sends the open request at once, "
            "with OptionalData as its body.");
    cls.def("OpenRequest",
            [](Self& self, std::int32_t RequestVerbType, std::int32_t Flags) {
                return runReleased(self, [&] {
                    return Text{self.client().OpenRequest(
                        static_cast<Skiffline::sklHttpRequestType>(RequestVerbType), Flags)};
                });
            },
            "RequestVerbType"_a = static_cast<std::int32_t>(Skiffline::SKL_HTTP_REQUEST_TYPE_GET),
            "Flags"_a = 0,
            "Opens a request channel to the specified WWW resource after a connection had been "
            "established by using the Connect method.");
    cls.def("Connect",
            [](Self& self, const Text& URL, const std::optional<Text>& UserName,
               const std::optional<Text>& Password, bool UseHTTPS) {
                runReleased(self, [&] {
                    self.client().Connect(URL.value, optionalText(UserName), optionalText(Password), UseHTTPS);
                });
            },
            "URL"_a, "UserName"_a = py::none(), "Password"_a = py::none(), "UseHTTPS"_a = false,
            "Connects to the specified URL.");
    cls.def("WinInetVersion",
            [](Self& self) { return runReleased(self, [&] { return Text{self.client().WinInetVersion()}; }); },
            "Returns the version of WinInet.dll.");
    cls.def_property_readonly(
        "HTTPPostHeaders",
        [](Self& self) { return runHeld(self, [&] { return Text{self.client().HTTPPostHeaders()}; }); },
        "Returns the header that needs to be appended to the request handle in order for a WWW "
        "server to process a POST operation correctly.");
    cls.def_property_readonly(
        "Size", [](Self& self) { return runHeld(self, [&] { return self.client().Size(); }); },
        "Returns the size, in bytes, of the document currently referenced.");

    defEvent(cls, "StatusChanged", Self::StatusChanged,
             "A step in words: the session opened or closed, a resource saved, an upload to retry.");
    defEvent(cls, "FileProgress", Self::FileProgress,
             "The percentage of a transfer done, after each chunk.");
    defEvent(cls, "Redirect", Self::Redirect,
             "SendRequest met 301, 302 or 303; the URL asked for and the URL the server named.");
}

} // namespace SkifflinePython
