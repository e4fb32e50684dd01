/*
 * Publishes the FTP client to Python as a thin layer: pybind11 converts the arguments, a lambda
 * hands them to the library's object, and the result is converted on the way back. Methods go
 * through runReleased and the two listing properties through runHeld. During a transfer the
 * library calls FtpListener, which passes the progress to the relay and so to a Python handler. An
 * exception raised by that handler travels back through the library to whoever started the
 * transfer.
 */
#include "FtpBinding.h"

#include "Bindings.h"
#include "ClientObject.h"
#include "Listing.h"
#include "Text.h"

#include <pybind11/stl.h>

#include <optional>

namespace SkifflinePython {

using namespace pybind11::literals;

void FtpListener::FileProgress(float Factor)
{
    // Converted through decimalValue so that a handler sees 33.33 and not the longer digits of the
    // widened float.
    m_relay.notify(FtpObject::FileProgress, decimalValue(Factor));
}

namespace {

Skiffline::sklTransferFlags transferType(std::int32_t type)
{
    // A plain cast without a range check: an integer that names no enumerator still reaches the
    // library.
    return static_cast<Skiffline::sklTransferFlags>(type);
}

// Held as a plain integer because pybind11 converts default arguments while the method is being
// defined, and an enum type would have to be registered by then.
constexpr std::int32_t kBinary = Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY;

} // namespace

void bindFtp(py::module_& m)
{
    using Self = FtpObject;
    py::class_<Self> cls(m, "FTP", collectedThroughRelay<Self>(),
                         "The FTP client: one session and one control connection at a time.");
    cls.def(py::init<>(), "A new object holds no handles and raises no Internet errors.");

    // The texts are matched by position, so their order has to follow the fields of ClientDocs.
    defClientMembers(cls, ClientDocs{
        "Whether a failed Internet call raises an error (False in a new object).",
        "Wrapper to GetOpenFileName/GetSaveAsFileName API.",
        "Set up the class to make WinInet calls.",
        "Reclaims all open resources being used by the API functions.",
        "Resets the WinInet environment."});
    cls.def("CreateDirectory",
            [](Self& self, const Text& Path) {
                // Path is already a C++ string when the lambda starts, so no Python object is
                // touched while the GIL is released. The other methods keep to the same pattern.
                runReleased(self, [&] { self.client().CreateDirectory(Path.value); });
            },
            "Path"_a, "Creates a folder at the specified location on the remote server.");
    cls.def("Delete",
            [](Self& self, const Text& FileName) {
                runReleased(self, [&] { self.client().Delete(FileName.value); });
            },
            "FileName"_a, "Removes a file from the remote server.");
    // The argument names are tied to the lambda's parameters by position alone. Several neighbours
    // are of type Text, so swapping two names would still compile and would send a keyword
    // argument to the wrong parameter.
    cls.def("Upload",
            [](Self& self, std::int32_t TransferType, const Text& LocalFileName, const Text& UploadURL,
               bool OverWriteIfPresentOnServer, std::int32_t hWnd, const Text& DialogTitle,
               const Text& Filter, const Text& StartInDirectory, bool ResumeIfPresent) {
                runReleased(self, [&] {
                    self.client().Upload(transferType(TransferType), LocalFileName.value, UploadURL.value,
                                      OverWriteIfPresentOnServer, hWnd, DialogTitle.value,
                                      Filter.value, StartInDirectory.value, ResumeIfPresent);
                });
            },
            "TransferType"_a = kBinary, "LocalFileName"_a = "", "UploadURL"_a = "",
            "OverWriteIfPresentOnServer"_a = false, "hWnd"_a = 0, "DialogTitle"_a = "",
            "Filter"_a = "All Files|*.*", "StartInDirectory"_a = "", "ResumeIfPresent"_a = false,
            "Uploads the specified local file to the server on the FTP protocol.");
    // The order differs from Upload: here the remote URL and the overwrite flag come before the
    // local name, so positional calls cannot be carried over from one to the other.
    cls.def("Download",
            [](Self& self, std::int32_t TransferType, const Text& URL, bool OverWriteIfPresent,
               const Text& LocalFileName, std::int32_t hWnd, const Text& DialogTitle,
               const Text& Filter, const Text& StartInDirectory, bool ResumeIfPresent) {
                runReleased(self, [&] {
                    self.client().Download(transferType(TransferType), URL.value, OverWriteIfPresent,
                                        LocalFileName.value, hWnd, DialogTitle.value, Filter.value,
                                        StartInDirectory.value, ResumeIfPresent);
                });
            },
            "TransferType"_a = kBinary, "URL"_a = "", "OverWriteIfPresent"_a = false,
            "LocalFileName"_a = "", "hWnd"_a = 0, "DialogTitle"_a = "", "Filter"_a = "All Files|*.*",
            "StartInDirectory"_a = "", "ResumeIfPresent"_a = false,
            "Downloads a file from the server on the FTP protocol and saves it locally.");
    cls.def("Rename",
            [](Self& self, const Text& OldFileName, const Text& NewFileName) {
                runReleased(self, [&] { self.client().Rename(OldFileName.value, NewFileName.value); });
            },
            "OldFileName"_a, "NewFileName"_a, "Renames a file on the remote ftp server.");
    cls.def("ChangeDirectory",
            [](Self& self, const Text& NewPath, bool AutoCreateMissingFolders) {
                runReleased(self, [&] { self.client().ChangeDirectory(NewPath.value, AutoCreateMissingFolders); });
            },
            "NewPath"_a, "AutoCreateMissingFolders"_a = false,
            "Changes the current path on the ftp server.");
    // The result is wrapped in Text, a C++ value, and becomes a Python str only after the released
    // section has ended.
    cls.def("CurrentDirectory",
            [](Self& self) { return runReleased(self, [&] { return Text{self.client().CurrentDirectory()}; }); },
            "Returns the current directory on the remote server.");
    cls.def_property_readonly(
        "Folders",
        [](Self& self) {
            // The listing takes shared ownership of both the collection and the guard, so it stays
            // usable after the FTP object is gone. As EnumerateFolder refills the same collection,
            // a listing that Python already holds shows the new entries.
            return runHeld(self, [&] { return Listing<Skiffline::Folders>{self.client().Folders(), self.guard}; });
        },
        "Returns all the sub-folders found on the ftp server's working directory.");
    cls.def_property_readonly(
        "Files",
        [](Self& self) {
            return runHeld(self, [&] { return Listing<Skiffline::Files>{self.client().Files(), self.guard}; });
        },
        "Returns all the files found on the ftp server's working directory.");
    cls.def("EnumerateFolder",
            [](Self& self, const Text& Path) {
                // Path is handed on only to keep the call's shape; the listing is of the current
                // directory, so ChangeDirectory has to come first for another one.
                runReleased(self, [&] { self.client().EnumerateFolder(Path.value); });
            },
            "Path"_a = "",
            "Lists the current remote directory into Folders and Files (Path is not used).");
    cls.def("FolderDialog",
            [](Self& self, std::int32_t hWnd, const Text& DialogTitle, const Text& CurrentDirectory) {
                return runReleased(self, [&] {
                    return Text{self.client().FolderDialog(hWnd, DialogTitle.value, CurrentDirectory.value)};
                });
            },
            "hWnd"_a, "DialogTitle"_a, "CurrentDirectory"_a,
            "Allows user to select local folder to save the remote file in.");
    // None for UserName or Password arrives as an empty optional, which keeps "not given" apart
    // from an empty string.
    cls.def("Connect",
            [](Self& self, const Text& URL, bool UsePassiveMode, const std::optional<Text>& UserName,
               const std::optional<Text>& Password) {
                runReleased(self, [&] {
                    self.client().Connect(URL.value, UsePassiveMode, optionalText(UserName), optionalText(Password));
                });
            },
            "URL"_a, "UsePassiveMode"_a = false, "UserName"_a = py::none(), "Password"_a = py::none(),
            "Establish a connection to the remote server.");

    // The slot is 0, the place of "FileProgress" in the list that FtpObject's constructor gives
    // the relay; the two must stay in step.
    defEvent(cls, "FileProgress", Self::FileProgress,
             "The percentage of the file transferred so far, rounded to two decimal places.");
}

} // namespace SkifflinePython
