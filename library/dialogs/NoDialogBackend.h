// The backend of a thread that can show no dialog: every dialog answers as cancelled.
#pragma once

#include <Skiffline/DialogBackend.h>

namespace Skiffline {

class NoDialogBackend final : public DialogBackend {
public:
    std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override;
    std::optional<std::string> BrowseForFolder(const FolderDialogRequest& request) override;
    std::optional<Credentials> PromptForCredentials(const CredentialsRequest& request) override;
};

} // namespace Skiffline
