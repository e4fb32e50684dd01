#include <Skiffline/DialogBackend.h>

#include "NoDialogBackend.h"
#include "QtDialogLookup.h"

namespace Skiffline {
namespace {

thread_local std::shared_ptr<DialogBackend> t_installed;

} // namespace

DialogBackend::~DialogBackend() = default;

std::int32_t DialogBackend::ForegroundWindow()
{
    return 0;
}

bool DialogBackend::ConfirmHostKey(const HostKeyRequest&)
{
    return false;
}

void SetThreadDialogBackend(std::shared_ptr<DialogBackend> backend)
{
    t_installed = std::move(backend);
}

DialogBackend& ThreadDialogBackend()
{
    if (t_installed)
        return *t_installed;
    // Decided on every call: the application may start or end after this thread first asked.
    if (DialogBackend* qt = qtDialogBackend())
        return *qt;
    static thread_local NoDialogBackend none;
    return none;
}

} // namespace Skiffline
