// The dialog helpers the public FileDialog and FolderDialog methods and the transfers use.
#pragma once

#include <cstdint>
#include <string>

namespace Skiffline {

// Shows an open (OpenMode true) or save dialog with the defaults filled in: the foreground
// window as owner when hWnd is 0, the current directory as start folder, the title "Open file"
// or "Save file as", and "All Files|*.*" for an empty filter. The chosen path, or empty when
// cancelled or when no dialog can be shown. Raises Error 5 for an initial name over 250
// characters.
std::string fShowFileDialog(const std::string& InitialFileName, std::int32_t hWnd,
                            const std::string& DialogTitle, const std::string& Filter,
                            const std::string& DefaultExtension,
                            const std::string& StartInDirectory, bool OpenMode);

// Lets the user choose a folder, starting at CurrentDirectory when it exists, else at the
// process's current directory. The chosen path, or empty.
std::string fBrowseForFolder(std::int32_t hWnd, const std::string& DialogTitle,
                             const std::string& CurrentDirectory);

} // namespace Skiffline
