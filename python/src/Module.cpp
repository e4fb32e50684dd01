// The extension skiffline._skiffline, which the package skiffline re-exports.
#include "Bindings.h"

PYBIND11_MODULE(_skiffline, m)
{
    using namespace SkifflinePython;
    m.doc() = "Skiffline: HTTP/HTTPS and FTP/FTPS/SFTP transfers, URL cracking and file dialogs.";
    bindErrors(m);
    bindConstants(m);
    bindEventInterfaces(m);
    bindCollections(m);
    bindUrlParts(m);
    bindDialogBackends(m);
    bindHttp(m);
    bindFtp(m);
}
