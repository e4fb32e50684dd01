// Placeholder until the dialogs land.
#include <Skiffline/DialogBackend.h>

#include "DialogHelpers.h"

namespace Skiffline {
namespace {
// Answers each dialog request with no value, the same result as a cancelled dialog, so callers
// need no separate case for it.
class NoDialogs final : public DialogBackend {
public:
    std::optional<std::string> ShowFileDialog(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> BrowseForFolder(const FolderDialogRequest&) override { return std::nullopt; }
    std::optional<Credentials> PromptForCredentials(const CredentialsRequest&) override { return std::nullopt; }
};
// One slot per thread: a backend installed on one thread is not seen by the others.
thread_local std::shared_ptr<DialogBackend> t_backend;
} // namespace
DialogBackend::~DialogBackend() = default;
std::int32_t DialogBackend::ForegroundWindow() { return 0; }
// A null pointer empties the slot, and the thread falls back to NoDialogs.
void SetThreadDialogBackend(std::shared_ptr<DialogBackend> backend) { t_backend = std::move(backend); }
DialogBackend& ThreadDialogBackend()
{
    static thread_local NoDialogs none;
    return t_backend ? *t_backend : none;
}
// The arguments are ignored, so even an over-long initial name gives an empty result here instead
// of an error.
std::string fShowFileDialog(const std::string&, std::int32_t, const std::string&, const std::string&, const std::string&, const std::string&, bool) { return {}; }
std::string fBrowseForFolder(std::int32_t, const std::string&, const std::string&) { return {}; }
bool fShellHasNewDialogs() { return true; }
} // namespace Skiffline
