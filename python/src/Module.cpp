// The extension skiffline._skiffline, which the package skiffline re-exports.
#include "Bindings.h"
#include "Introspection.h"
#include "SignalCheck.h"

PYBIND11_MODULE(_skiffline, m)
{
    using namespace SkifflinePython;
    // Each function gets a text signature instead (makeIntrospectable).
    py::options options;
    options.disable_function_signatures();
    m.doc() = "Skiffline: HTTP/HTTPS and FTP/FTPS/SFTP transfers, URL cracking and file dialogs.";
    bindErrors(m);
    bindConstants(m);
    bindEventInterfaces(m);
    bindCollections(m);
    bindUrlParts(m);
    bindDialogBackends(m);
    bindHttp(m);
    bindFtp(m);
    bindQueue(m);
    m.attr("__version__") = SKIFFLINE_VERSION;
    makeIntrospectable(m, "skiffline");
    SignalCheck::noteMainThread();
}
