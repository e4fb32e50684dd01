/// \file
/// One sub-folder of an FTP listing.
#pragma once

#include <Skiffline/Export.h>

#include <string>

namespace Skiffline {

/// A sub-folder of the last listing of an FTP object (an item of Folders).
class SKIFFLINE_EXPORT Folder {
public:
    /// Made by the library from a listing entry, with the name the server listed.
    explicit Folder(std::string path) : m_path(std::move(path)) {}
    /// The folder's name as the server listed it (a bare name, not a full path).
    std::string Path() const { return m_path; }

private:
    friend class Folders; // keys the folder by its name without copying it
    std::string m_path;
};

} // namespace Skiffline
