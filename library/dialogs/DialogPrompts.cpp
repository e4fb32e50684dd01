/*
 * Passes each prompt on to the dialog backend of the thread that makes the call and converts the
 * answer to the type the inet interface expects. The shared object holds no backend, so one
 * instance serves all threads.
 */
#include "DialogPrompts.h"

#include <Skiffline/DialogBackend.h>

namespace Skiffline {

std::optional<inet::Credentials> DialogPrompts::credentials(const std::string& server,
                                                            const std::string& realm, bool proxy)
{
    auto answer = ThreadDialogBackend().PromptForCredentials({server, realm, proxy});
    if (!answer)
        return std::nullopt;
    return inet::Credentials{std::move(answer->userName), std::move(answer->password)};
}

bool DialogPrompts::trustHostKey(const std::string& host, std::uint16_t port,
                                 const std::string& keyType, const std::string& fingerprint)
{
    // A backend that does not override ConfirmHostKey inherits an answer of false, so the key is
    // refused.
    return ThreadDialogBackend().ConfirmHostKey({host, port, keyType, fingerprint});
}

std::shared_ptr<inet::UserPrompts> dialogPrompts()
{
    // Stateless: every call asks the backend of the thread it runs on.
    static const auto prompts = std::make_shared<DialogPrompts>();
    return prompts;
}

} // namespace Skiffline
