// The dialog backends: the request structures, DialogBackend for Python subclasses (a scripted
// backend of a test, or a program's own dialogs), and the calling thread's backend.
#include "Bindings.h"
#include "Text.h"

#include <Skiffline/DialogBackend.h>

#include <pybind11/stl.h>

#include <memory>

namespace SkifflinePython {

using namespace pybind11::literals;
using namespace Skiffline;

namespace {

// A Python subclass's methods stand in for the virtual members; they are called on the thread
// that runs the library's call, with the GIL taken for them.
class PythonDialogBackend : public DialogBackend {
public:
    // The two path methods use chosenPath rather than pybind11's macro, whose string conversion
    // does not take path-like objects.
    std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override
    {
        return chosenPath("ShowFileDialog", request);
    }
    std::optional<std::string> BrowseForFolder(const FolderDialogRequest& request) override
    {
        return chosenPath("BrowseForFolder", request);
    }
    std::optional<Credentials> PromptForCredentials(const CredentialsRequest& request) override
    {
        // The macro takes the GIL, calls the Python method and converts its answer; None becomes
        // an empty optional through pybind11/stl.h. Without a Python method it raises an error,
        // since there is no base version to fall back on.
        PYBIND11_OVERRIDE_PURE(std::optional<Credentials>, DialogBackend, PromptForCredentials, request);
    }
    std::int32_t ForegroundWindow() override
    {
        // Optional for a subclass: without a Python method the base class's version answers. The
        // trailing comma is the macro's empty argument list.
        PYBIND11_OVERRIDE(std::int32_t, DialogBackend, ForegroundWindow, );
    }
    bool ConfirmHostKey(const HostKeyRequest& request) override
    {
        // Also optional, with the base class's answer when the subclass does not define the
        // method.
        PYBIND11_OVERRIDE(bool, DialogBackend, ConfirmHostKey, request);
    }

private:
    // The answer of the Python method: a path (str, bytes, path-like) or None when cancelled.
    template <class Request>
    std::optional<std::string> chosenPath(const char* method, const Request& request)
    {
        // Taken first, since everything below touches Python and the calling thread may have
        // released the GIL. As the first local it is also destroyed last, after the Python objects
        // below have dropped their references.
        py::gil_scoped_acquire gil;
        // The cast is needed: pybind11 finds the Python object by the registered type, which is
        // DialogBackend and not this class. The result is also empty when the Python method calls
        // its own super() version, which then fails as not implemented.
        const py::function override = py::get_override(static_cast<const DialogBackend*>(this), method);
        if (!override)
            py::pybind11_fail(std::string("DialogBackend.") + method + " is not implemented");
        // The method gets a copy of the request, so changes it makes to the fields do not reach
        // the library. An exception it raises leaves here as a C++ exception and passes through
        // the library's call.
        const py::object answer = override(request);
        if (answer.is_none())
            return std::nullopt;
        std::string path;
        // An answer of another type, such as a number, is reported as a TypeError and not taken
        // for a cancelled dialog.
        if (!fromPython(answer, path))
            throw py::type_error(std::string("DialogBackend.") + method + " must return a path or None");
        return path;
    }
};

// The library holds an installed backend for its thread (thread_local); a Python subclass's
// object is kept alive with it, and let go with the GIL taken (while Python still runs).
std::shared_ptr<DialogBackend> installable(py::object backend)
{
    // An extra reference to the Python object, kept on the heap so that the deleter can choose
    // whether to release it.
    auto* held = new py::object(backend);
    DialogBackend* raw = backend.cast<DialogBackend*>();
    // This shared_ptr does not own the C++ object, which belongs to its Python object; the deleter
    // therefore ignores its argument and only drops the extra reference. Deleting the pointer here
    // would destroy the backend twice.
    return std::shared_ptr<DialogBackend>(raw, [held](DialogBackend*) {
        if (!Py_IsInitialized())
            return; // the interpreter is gone: nothing to let go of any more
        // The last owner may let go on a thread that does not hold the GIL, for instance as that
        // thread ends, and a reference count may only change under it.
        py::gil_scoped_acquire gil;
        delete held;
    });
}

// Binds one text member as a read and write property. The pointer to member is captured by value,
// so the accessors stay valid after this function returns. The getter returns a new object, so a
// text is changed only by assigning to the property.
template <class T, class Field>
void textField(py::class_<T>& cls, const char* name, Field T::*field, const char* doc)
{
    cls.def_property(
        name, [field](const T& self) { return Text{self.*field}; },
        [field](T& self, const Text& value) { self.*field = value.value; }, doc);
}

} // namespace

// pybind11 writes the type names of a signature when the method is defined. The request classes
// are therefore bound before DialogBackend, so that the help of its methods shows their Python
// names.
void bindDialogBackends(py::module_& m)
{
    py::class_<FileDialogRequest> file(m, "FileDialogRequest", "What a file dialog is asked to show.");
    file.def(py::init([](std::int32_t owner, bool open, const Text& title, const Text& filter,
                         const Text& startFolder, const Text& fileName,
                         const std::optional<Text>& defaultExtension, std::uint32_t flags) {
                 // Filled field by field because defaultExtension is set only when one is given;
                 // the smaller structures below are initialised in one go.
                 FileDialogRequest request;
                 request.owner = owner;
                 request.open = open;
                 request.title = title.value;
                 request.filter = filter.value;
                 request.startFolder = startFolder.value;
                 request.fileName = fileName.value;
                 // None leaves the member empty, which differs from an empty text: that one is
                 // stored as an extension that was given.
                 if (defaultExtension)
                     request.defaultExtension = defaultExtension->value;
                 request.flags = flags;
                 return request;
             }),
             "owner"_a = 0, "open"_a = true, "title"_a = "", "filter"_a = "", "startFolder"_a = "",
             "fileName"_a = "", "defaultExtension"_a = py::none(), "flags"_a = 0);
    file.def_readwrite("owner", &FileDialogRequest::owner, "Owner window id; 0 for none.");
    file.def_readwrite("open", &FileDialogRequest::open, "True: open dialog; False: save dialog.");
    textField(file, "title", &FileDialogRequest::title, "Window caption.");
    // One pair of "Text" and "*.txt" is written as Text, NUL, *.txt, NUL, NUL.
    textField(file, "filter", &FileDialogRequest::filter,
              "Description and pattern pairs, each ended by a NUL, then a NUL.");
    textField(file, "startFolder", &FileDialogRequest::startFolder, "Where the dialog opens.");
    textField(file, "fileName", &FileDialogRequest::fileName, "Initial file name.");
    // Written out because textField handles plain texts only, while this member can also be
    // absent, shown as None.
    file.def_property(
        "defaultExtension",
        [](const FileDialogRequest& self) {
            // The explicit py::object gives both branches of the conditional a common type.
            return self.defaultExtension ? py::object(toPython(*self.defaultExtension)) : py::none();
        },
        [](FileDialogRequest& self, const std::optional<Text>& value) {
            self.defaultExtension = value ? std::optional<std::string>(value->value) : std::nullopt;
        },
        "Appended to a name without one; none unless given.");
    file.def_readwrite("flags", &FileDialogRequest::flags,
                       "0x1804 for an open dialog, 0x2804 for a save dialog.");

    py::class_<FolderDialogRequest> folder(m, "FolderDialogRequest", "What a folder chooser is asked to show.");
    folder.def(py::init([](std::int32_t owner, const Text& title, const Text& startFolder, std::uint32_t flags) {
                   // The values fill the members in their declared order, so a change to the order
                   // of the structure's fields must be repeated here. The same applies to
                   // CredentialsRequest, Credentials and HostKeyRequest below.
                   return FolderDialogRequest{owner, title.value, startFolder.value, flags};
               }),
               "owner"_a = 0, "title"_a = "", "startFolder"_a = "", "flags"_a = 0);
    folder.def_readwrite("owner", &FolderDialogRequest::owner, "Owner window id; 0 for none.");
    textField(folder, "title", &FolderDialogRequest::title, "Text above the folder tree.");
    textField(folder, "startFolder", &FolderDialogRequest::startFolder, "The folder selected when it opens.");
    // Both together make 0x41.
    folder.def_readwrite("flags", &FolderDialogRequest::flags,
                         "BIF_RETURNONLYFSDIRS (1), plus 0x40 for the new style.");

    py::class_<CredentialsRequest> credentialsRequest(m, "CredentialsRequest",
                                                      "What a credentials prompt is asked for.");
    credentialsRequest.def(py::init([](const Text& server, const Text& realm, bool proxy) {
                               return CredentialsRequest{server.value, realm.value, proxy};
                           }),
                           "server"_a = "", "realm"_a = "", "proxy"_a = false);
    textField(credentialsRequest, "server", &CredentialsRequest::server, "Host (and port) that asks.");
    textField(credentialsRequest, "realm", &CredentialsRequest::realm,
              "The realm of its challenge, when it gave one.");
    credentialsRequest.def_readwrite("proxy", &CredentialsRequest::proxy, "True when a proxy asks (407).");

    py::class_<Credentials> credentials(m, "Credentials", "A user name and password that a prompt answers.");
    credentials.def(py::init([](const Text& userName, const Text& password) {
                        return Credentials{userName.value, password.value};
                    }),
                    "userName"_a = "", "password"_a = "");
    textField(credentials, "userName", &Credentials::userName, "The user name.");
    textField(credentials, "password", &Credentials::password, "The password.");

    py::class_<HostKeyRequest> hostKey(
        m, "HostKeyRequest",
        "What a host key prompt shows: an SSH server whose host key ~/.ssh/known_hosts does not hold.");
    // The port is a 16-bit unsigned number, so pybind11 refuses a value such as 70000 with a
    // TypeError before this code runs.
    hostKey.def(py::init([](const Text& host, std::uint16_t port, const Text& keyType, const Text& fingerprint) {
                    return HostKeyRequest{host.value, port, keyType.value, fingerprint.value};
                }),
                "host"_a = "", "port"_a = 22, "keyType"_a = "", "fingerprint"_a = "");
    textField(hostKey, "host", &HostKeyRequest::host, "The server's host.");
    hostKey.def_readwrite("port", &HostKeyRequest::port, "The server's port.");
    textField(hostKey, "keyType", &HostKeyRequest::keyType,
              "As the key names itself: \"ssh-ed25519\", \"ssh-rsa\", ...");
    textField(hostKey, "fingerprint", &HostKeyRequest::fingerprint,
              "\"SHA256:\" and the key's SHA-256 in base64, as OpenSSH prints it.");

    // The second template argument makes pybind11 build a PythonDialogBackend for a Python
    // subclass; without it the library's virtual calls would never reach the Python methods.
    py::class_<DialogBackend, PythonDialogBackend, std::shared_ptr<DialogBackend>> backend(
        m, "DialogBackend",
        "What stands in for the platform's file, folder and credentials dialogs, and asks whether "
        "to trust an SSH server's host key.");
    // A subclass with its own __init__ must call this one, or pybind11 raises a TypeError when the
    // object is created.
    backend.def(py::init<>(), "A backend whose methods a subclass provides.");
    // Shared by the two path methods; it makes Python objects, so it must run with the GIL held.
    const auto path = [](const std::optional<std::string>& chosen) -> py::object {
        return chosen ? py::object(toPython(*chosen)) : py::none();
    };
    backend.def(
        "ShowFileDialog",
        [path](DialogBackend& self, const FileDialogRequest& request) {
            // Declared outside the inner block, so that the answer outlives it and is converted
            // only after the GIL is back.
            std::optional<std::string> chosen;
            {
                // A dialog can stay open for long, and other Python threads run meanwhile. If self
                // is a Python subclass, chosenPath takes the GIL back for the call.
                py::gil_scoped_release release;
                chosen = self.ShowFileDialog(request);
            }
            return path(chosen);
        },
        "request"_a, "The chosen path, or nothing when cancelled.");
    backend.def(
        "BrowseForFolder",
        [path](DialogBackend& self, const FolderDialogRequest& request) {
            std::optional<std::string> chosen;
            {
                // Released for this block only, as in ShowFileDialog above.
                py::gil_scoped_release release;
                chosen = self.BrowseForFolder(request);
            }
            return path(chosen);
        },
        "request"_a, "The chosen folder, or nothing when cancelled.");
    // The call guard covers the C++ call alone: pybind11 converts the request before it and the
    // answer after it, both with the GIL held. The path methods cannot use it, as their lambdas
    // build the Python result themselves.
    backend.def("PromptForCredentials", &DialogBackend::PromptForCredentials, "request"_a,
                py::call_guard<py::gil_scoped_release>(), "The entered credentials, or nothing when cancelled.");
    backend.def("ForegroundWindow", &DialogBackend::ForegroundWindow,
                py::call_guard<py::gil_scoped_release>(),
                "The window that owns a file dialog when the caller names none (0: none).");
    backend.def("ConfirmHostKey", &DialogBackend::ConfirmHostKey, "request"_a,
                py::call_guard<py::gil_scoped_release>(), "Whether the user trusts the host key.");

    m.def(
        "SetThreadDialogBackend",
        [](py::object backend) {
            // None passes a null pointer and needs no holder. Replacing a backend can run the old
            // one's deleter right here; its taking of the GIL is harmless, as this thread may take
            // it again while holding it.
            SetThreadDialogBackend(backend.is_none() ? nullptr : installable(std::move(backend)));
        },
        "backend"_a, "Installs the backend of the calling thread; None restores the default.");
    // The reference policy leaves ownership with the library, so Python does not delete the
    // backend when its object goes. For an installed Python backend, pybind11 finds the existing
    // object and returns that one.
    m.def("ThreadDialogBackend", &ThreadDialogBackend, py::return_value_policy::reference,
          "The backend of the calling thread (the default one when none was installed; never None).");
}

} // namespace SkifflinePython
