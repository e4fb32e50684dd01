/// \file
/// The files of an FTP listing, in the server's order, keyed by name without regard to case.
#pragma once

#include <Skiffline/Export.h>
#include <Skiffline/File.h>
#include <Skiffline/Variant.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Skiffline {

/// The files of the last listing of an FTP object (FTP::Files), in the server's order.
class SKIFFLINE_EXPORT Files {
public:
    /// Walks the files in the server's order.
    using const_iterator = std::vector<std::shared_ptr<File>>::const_iterator;

    /// An empty collection.
    Files();
    /// Releases the collection's hold on its files.
    ~Files();

    /// The file at a position (a number, 1 for the first) or with a name (a text, any case).
    /// Raises Error 9 (subscript out of range) for an unknown name or a position out of range.
    std::shared_ptr<File> Item(const Variant& index) const;
    /// The number of files.
    std::int32_t Count() const;

    /// The first file, for a range-based for loop.
    const_iterator begin() const { return m_items.begin(); }
    /// Past the last file.
    const_iterator end() const { return m_items.end(); }

private:
    friend class FTP;
    // Adds a file under its name; raises Error 457 when the name (any case) is present.
    void fAdd(std::shared_ptr<File> file);
    // Empties the collection.
    void sClear();

    std::vector<std::shared_ptr<File>> m_items;
    std::unordered_map<std::string, std::size_t> m_keys;
};

} // namespace Skiffline
