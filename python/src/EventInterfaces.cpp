// HTTPEvents and FTPEvents: what an object given to SetEventSink may derive from, with every
// event ignored unless the subclass overrides it. Any object with methods of the events' names
// serves as well.
#include "Bindings.h"
#include "PythonSource.h"

namespace SkifflinePython {
namespace {

constexpr const char* kEventInterfaces = R"python(
class HTTPEvents:
    """Events of an HTTP object, raised synchronously on the caller's thread in the middle of an operation."""

    def StatusChanged(self, Status):
        """A step in words: the session opened or closed, a resource saved, an upload to retry."""

    def FileProgress(self, Factor):
        """The percentage of a transfer done, after each chunk."""

    def Redirect(self, RequestedURL, RedirectedURL):
        """SendRequest met 301, 302 or 303; the URL asked for and the URL the server named."""


class FTPEvents:
    """Events of an FTP object, raised synchronously on the caller's thread between two chunks of a transfer."""

    def FileProgress(self, Factor):
        """The percentage of the file transferred so far, rounded to two decimal places."""
)python";

} // namespace

void bindEventInterfaces(py::module_& m)
{
    definePythonClasses(m, kEventInterfaces, {"HTTPEvents", "FTPEvents"});
}

} // namespace SkifflinePython
