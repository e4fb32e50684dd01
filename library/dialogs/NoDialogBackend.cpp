/*
 * Answers each of the three dialog requests with no value at once; the foreground window (0) and
 * the host key answer (false) come from the base class.
 */
#include "NoDialogBackend.h"

namespace Skiffline {

std::optional<std::string> NoDialogBackend::ShowFileDialog(const FileDialogRequest&)
{
    return std::nullopt;
}

std::optional<std::string> NoDialogBackend::BrowseForFolder(const FolderDialogRequest&)
{
    return std::nullopt;
}

std::optional<Credentials> NoDialogBackend::PromptForCredentials(const CredentialsRequest&)
{
    return std::nullopt;
}

} // namespace Skiffline
