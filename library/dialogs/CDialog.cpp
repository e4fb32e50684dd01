#include "CDialog.h"

#include "DialogFlags.h"
#include "ErrorReporting.h"
#include "LocalFile.h"
#include "ProcessFolder.h"

#include <Skiffline/DialogBackend.h>

#include <algorithm>

namespace Skiffline {
namespace {

// The longest initial file name a file dialog takes, in characters.
constexpr std::size_t kMaxInitialFileName = 250;

// Characters (code points) of UTF-8 text: every byte that does not continue a sequence.
std::size_t characterCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

std::string CDialog::fConvertFilter(std::string filter)
{
    std::replace(filter.begin(), filter.end(), '|', '\0');
    return filter;
}

std::string CDialog::Action()
{
    if (characterCount(m_fileName) > kMaxInitialFileName)
        raiseError(kErrorInvalidCall, "CDialog", runtimeErrorText(kErrorInvalidCall));

    FileDialogRequest request;
    request.owner = m_owner;
    request.open = m_open;
    request.title = m_title;
    // The list ends with two NULs: the end of the last pattern and the end of the list.
    request.filter = (m_filter.empty() ? fConvertFilter("All Files|*.*") : m_filter) + '\0' + '\0';
    request.startFolder = m_startDir;
    request.fileName = m_fileName;
    request.defaultExtension = m_defaultExtension;
    request.flags = m_open ? kOpenDialogFlags : kSaveDialogFlags;

    m_fileName = fTrimAtNull(ThreadDialogBackend().ShowFileDialog(request).value_or(std::string()));
    return m_fileName;
}

std::string CDialog::BrowseFolder(const std::string& szDialogTitle, std::int32_t hWnd,
                                  const std::string& strCurrentDir)
{
    FolderDialogRequest request;
    request.owner = hWnd;
    request.title = szDialogTitle;
    request.startFolder = strCurrentDir.empty() || !LocalFile::exists(strCurrentDir)
                              ? currentDirectory()
                              : strCurrentDir;
    request.flags = kReturnOnlyFileSystemFolders | kNewFolderDialogStyle;

    return fTrimAtNull(ThreadDialogBackend().BrowseForFolder(request).value_or(std::string()));
}

} // namespace Skiffline
