/// \file
/// What stands in for the platform's file, folder and credentials dialogs, and asks whether to
/// trust an SSH server's host key. One backend per thread: by default Qt's dialogs on the thread
/// that runs the process's QApplication, and none on every other thread and in a process without
/// one (every dialog then answers as cancelled). Tests install a scripted backend of their own.
#pragma once

#include <Skiffline/Export.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Skiffline {

/// What a file dialog is asked to show.
struct FileDialogRequest {
    std::int32_t owner = 0;          ///< owner window id; 0 for none
    bool open = true;                ///< true: open dialog; false: save dialog
    std::string title;               ///< window caption
    std::string filter;              ///< description and pattern pairs, each ended by a NUL, then a NUL
    std::string startFolder;         ///< where the dialog opens
    std::string fileName;            ///< initial file name
    std::optional<std::string> defaultExtension; ///< appended to a name without one; none unless given
    std::uint32_t flags = 0;         ///< 0x1804 for an open dialog, 0x2804 for a save dialog
};

/// What a folder chooser is asked to show.
struct FolderDialogRequest {
    std::int32_t owner = 0;          ///< owner window id; 0 for none
    std::string title;               ///< text above the folder tree
    std::string startFolder;         ///< the folder selected when it opens
    std::uint32_t flags = 0;         ///< BIF_RETURNONLYFSDIRS (1), plus 0x40 for the new style
};

/// What a credentials prompt is asked for.
struct CredentialsRequest {
    std::string server;              ///< host (and port) that asks
    std::string realm;               ///< the realm of its challenge, when it gave one
    bool proxy = false;              ///< true when a proxy asks (407)
};

/// What a credentials prompt answers.
struct Credentials {
    std::string userName; ///< the user name entered
    std::string password; ///< the password entered
};

/// What a host key prompt shows: an SSH server whose host key ~/.ssh/known_hosts does not hold.
struct HostKeyRequest {
    std::string host;        ///< the server's host name or address
    std::uint16_t port = 22; ///< the server's port
    std::string keyType;     ///< as the key names itself: "ssh-ed25519", "ssh-rsa", ...
    std::string fingerprint; ///< "SHA256:" and the key's SHA-256 in base64, as OpenSSH prints it
};

/// A backend: what the library asks, through ThreadDialogBackend, whenever an operation needs a
/// dialog or a prompt. Derive from it and install it with SetThreadDialogBackend.
class SKIFFLINE_EXPORT DialogBackend {
public:
    /// A backend may be destroyed through this base.
    virtual ~DialogBackend();
    /// The chosen path, or nothing when cancelled.
    virtual std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) = 0;
    /// The chosen folder, or nothing when cancelled.
    virtual std::optional<std::string> BrowseForFolder(const FolderDialogRequest& request) = 0;
    /// The entered credentials, or nothing when cancelled.
    virtual std::optional<Credentials> PromptForCredentials(const CredentialsRequest& request) = 0;
    /// The window that owns a file dialog when the caller names none (0: none).
    virtual std::int32_t ForegroundWindow();
    /// Whether the user trusts the host key (true: Trust, and the key is added to known_hosts;
    /// false: Cancel, and the connection is refused). The default answers Cancel.
    virtual bool ConfirmHostKey(const HostKeyRequest& request);
};

/// Installs the backend of the calling thread; nullptr restores the default.
SKIFFLINE_EXPORT void SetThreadDialogBackend(std::shared_ptr<DialogBackend> backend);
/// The backend of the calling thread (the default one when none was installed; never null).
SKIFFLINE_EXPORT DialogBackend& ThreadDialogBackend();

} // namespace Skiffline
