// Qt's own (non-native) dialogs: QFileDialog for files and folders, small dialogs for
// credentials and SSH host keys. Window ids are QWidget native ids. Usable only on the thread
// of a running QApplication.
#pragma once

#include <Skiffline/DialogBackend.h>

namespace Skiffline {

class QtDialogBackend final : public DialogBackend {
public:
    // Whether the process runs a QApplication and the calling thread is its thread.
    static bool available();

    // A modal QFileDialog fed with the whole request; the first selected path.
    std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override;
    // A modal QFileDialog for folders only, opened in the start folder.
    std::optional<std::string> BrowseForFolder(const FolderDialogRequest& request) override;
    // A modal dialog with a user name, a masked password, OK and Cancel.
    std::optional<Credentials> PromptForCredentials(const CredentialsRequest& request) override;
    // The active window's id, or 0 when no window of the application is active.
    std::int32_t ForegroundWindow() override;
    // A modal dialog with the host, port, key type and fingerprint, Trust and Cancel.
    bool ConfirmHostKey(const HostKeyRequest& request) override;
};

} // namespace Skiffline
