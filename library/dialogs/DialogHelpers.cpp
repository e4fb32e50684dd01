/*
 * Fills the gaps a caller leaves in a dialog request, then hands it to a CDialog that lives for
 * that one call. The file dialog gets its owner, start folder and title here; the folder chooser
 * passes its arguments on unchanged.
 */
#include "DialogHelpers.h"

#include "CDialog.h"
#include "ProcessFolder.h"

#include <Skiffline/DialogBackend.h>

namespace Skiffline {

std::string fShowFileDialog(const std::string& InitialFileName, std::int32_t hWnd,
                            const std::string& DialogTitle, const std::string& Filter,
                            const std::string& DefaultExtension,
                            const std::string& StartInDirectory, bool OpenMode)
{
    // Still 0 when the backend reports no active window; the dialog then has no owner.
    const std::int32_t owner = hWnd != 0 ? hWnd : ThreadDialogBackend().ForegroundWindow();
    const std::string startDir = StartInDirectory.empty() ? currentDirectory() : StartInDirectory;
    const std::string title = !DialogTitle.empty() ? DialogTitle
                              : OpenMode            ? "Open file"
                                                    : "Save file as";

    CDialog dialog;
    dialog.hWnd(owner);
    dialog.ModeOpen(OpenMode);
    dialog.Filter(Filter);
    dialog.FileName(InitialFileName);
    dialog.StartDir(startDir);
    dialog.Title(title);
    // The setter fills an optional, so an empty text passed on would count as an extension that
    // was set.
    if (!DefaultExtension.empty())
        dialog.DefaultExtension(DefaultExtension);
    return dialog.Action();
}

std::string fBrowseForFolder(std::int32_t hWnd, const std::string& DialogTitle,
                             const std::string& CurrentDirectory)
{
    CDialog dialog;
    return dialog.BrowseFolder(DialogTitle, hWnd, CurrentDirectory);
}

} // namespace Skiffline
