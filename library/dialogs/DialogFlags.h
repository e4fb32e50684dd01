// The flag bits a file or folder dialog request carries.
#pragma once

#include <cstdint>

namespace Skiffline {

inline constexpr std::uint32_t kHideReadOnly = 0x4;       // no read-only check box
inline constexpr std::uint32_t kPathMustExist = 0x800;    // the chosen file's folder must exist
inline constexpr std::uint32_t kFileMustExist = 0x1000;   // the chosen file must exist
inline constexpr std::uint32_t kCreatePrompt = 0x2000;    // ask before accepting a new file's name

// An open dialog (0x1804) and a save dialog (0x2804); neither asks before overwriting.
inline constexpr std::uint32_t kOpenDialogFlags = kFileMustExist | kPathMustExist | kHideReadOnly;
inline constexpr std::uint32_t kSaveDialogFlags = kCreatePrompt | kPathMustExist | kHideReadOnly;

inline constexpr std::uint32_t kReturnOnlyFileSystemFolders = 0x1; // folder chooser: real folders
inline constexpr std::uint32_t kNewFolderDialogStyle = 0x40;       // folder chooser: resizable

} // namespace Skiffline
