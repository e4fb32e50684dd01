/// \file
/// The sub-folders of an FTP listing, in the server's order, keyed by name without regard to case.
#pragma once

#include <Skiffline/Export.h>
#include <Skiffline/Folder.h>
#include <Skiffline/Variant.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Skiffline {

/// The sub-folders of the last listing of an FTP object (FTP::Folders), in the server's order.
class SKIFFLINE_EXPORT Folders {
public:
    /// Walks the folders in the server's order.
    using const_iterator = std::vector<std::shared_ptr<Folder>>::const_iterator;

    /// An empty collection.
    Folders();
    /// Releases the collection's hold on its folders.
    ~Folders();

    /// The folder at a position (a number, 1 for the first) or with a name (a text, any case).
    /// Raises Error 9 (subscript out of range) for an unknown name or a position out of range.
    std::shared_ptr<Folder> Item(const Variant& index) const;
    /// The number of folders; raises Error 6 (overflow) above 32767.
    std::int16_t Count() const;

    /// The first folder, for a range-based for loop.
    const_iterator begin() const { return m_items.begin(); }
    /// Past the last folder.
    const_iterator end() const { return m_items.end(); }

private:
    friend class FTP;
    // Adds a folder with the given name; raises Error 457 when the name (any case) is present.
    std::shared_ptr<Folder> fAdd(std::string name);
    // Empties the collection.
    void sClear();

    std::vector<std::shared_ptr<Folder>> m_items;
    std::unordered_map<std::string, std::size_t> m_keys;
};

} // namespace Skiffline
