// One file dialog or folder chooser: holds what the caller asked for, fills in the dialog
// kind's flags and hands the request to the thread's dialog backend. Short-lived: one object
// per dialog shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Skiffline {

class CDialog {
public:
    // Owner window of the file dialog; 0 for none.
    void hWnd(std::int32_t window) { m_owner = window; }
    // true: an open dialog; false: a save dialog.
    void ModeOpen(bool open) { m_open = open; }
    // The dialog window's caption.
    void Title(std::string title) { m_title = std::move(title); }
    // The initial file name; Action replaces it by the chosen path (or empty).
    void FileName(std::string name) { m_fileName = std::move(name); }
    // Description and pattern pairs separated by "|", such as "All Files|*.*".
    void Filter(const std::string& filter) { m_filter = fConvertFilter(filter); }
    // Where the file dialog opens.
    void StartDir(std::string folder) { m_startDir = std::move(folder); }
    // The extension appended to a chosen name without one; none unless set.
    void DefaultExtension(std::string extension) { m_defaultExtension = std::move(extension); }

    // Shows the file dialog: the chosen path, or empty when cancelled. Raises Error 5 (Source
    // "CDialog") before any dialog opens when the initial file name is over 250 characters.
    std::string Action();

    // Shows the folder chooser with strCurrentDir selected, or the current directory when it
    // is empty or does not exist: the chosen folder, or empty when cancelled.
    std::string BrowseFolder(const std::string& szDialogTitle, std::int32_t hWnd,
                             const std::string& strCurrentDir);

private:
    // Every "|" becomes a NUL.
    static std::string fConvertFilter(std::string filter);

    std::int32_t m_owner = 0;
    bool m_open = true;
    std::string m_title;
    std::string m_fileName;
    std::string m_filter;
    std::string m_startDir;
    std::optional<std::string> m_defaultExtension;
};

} // namespace Skiffline
