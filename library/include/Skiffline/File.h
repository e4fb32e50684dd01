/// \file
/// One file of an FTP listing. Never changes after it is made.
#pragma once

#include <Skiffline/Export.h>
#include <Skiffline/Variant.h>

#include <cstdint>
#include <string>

namespace Skiffline {

/// A file of the last listing of an FTP object (an item of Files): its name, attributes,
/// times and size as the server listed them.
class SKIFFLINE_EXPORT File {
public:
    /// Made by the library from a listing entry: the times in 100-nanosecond ticks since
    /// 1601-01-01 (0 for none), put in text form only when they are read; the size in bytes.
    File(std::string name, std::int32_t attributes, std::uint64_t timeCreated,
         std::uint64_t timeLastAccessed, std::uint64_t timeLastWritten, std::uint64_t size);

    /// The file's name as the server listed it.
    std::string Name() const { return m_name; }
    /// A combination of sklFileAttributes bits.
    std::int32_t Attributes() const { return m_attributes; }
    /// The letters R H S D A N T C of the set attribute bits, in that order.
    std::string AttributesString() const;
    /// \name Times
    /// The times in the system locale's short date and time with seconds (the locale the
    /// environment names when the time is read); empty when the listing gave none.
    //@{
    /// When the file was created.
    Variant TimeCreated() const;
    /// When the file was last accessed.
    Variant TimeLastAccessed() const;
    /// When the file was last written.
    Variant TimeLastWritten() const;
    //@}
    /// The low 32 bits of the size, read as a signed number: the size wraps at 2 GiB (a 3 GiB
    /// file shows -1073741824, one of 4 GiB + 1 byte shows 1). Size64 gives the whole size.
    std::int32_t Size() const
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_size));
    }
    /// The whole size in bytes, as the server listed it.
    std::uint64_t Size64() const { return m_size; }

private:
    friend class Files; // keys the file by its name without copying it
    std::string m_name;
    std::int32_t m_attributes;
    std::uint64_t m_size;
    std::uint64_t m_timeCreated;
    std::uint64_t m_timeLastAccessed;
    std::uint64_t m_timeLastWritten;
};

} // namespace Skiffline
