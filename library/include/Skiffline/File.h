// One file of an FTP listing. Never changes after it is made.
#pragma once

#include <Skiffline/Export.h>
#include <Skiffline/Variant.h>

#include <cstdint>
#include <string>

namespace Skiffline {

class SKIFFLINE_EXPORT File {
public:
    // Made by the library from a listing entry; the times are already in text form.
    File(std::string name, std::int32_t attributes, std::string timeCreated,
         std::string timeLastAccessed, std::string timeLastWritten, std::int32_t size);

    std::string Name() const { return m_name; }
    // A combination of sklFileAttributes bits.
    std::int32_t Attributes() const { return m_attributes; }
    // The letters R H S D A N T C of the set attribute bits, in that order.
    std::string AttributesString() const;
    // The times in the system locale's short date and time with seconds; empty when the
    // listing gave none.
    Variant TimeCreated() const { return m_timeCreated; }
    Variant TimeLastAccessed() const { return m_timeLastAccessed; }
    Variant TimeLastWritten() const { return m_timeLastWritten; }
    // The low 32 bits of the size, read as a signed number (a 3 GiB file shows negative).
    std::int32_t Size() const { return m_size; }

private:
    std::string m_name;
    std::int32_t m_attributes;
    std::string m_timeCreated;
    std::string m_timeLastAccessed;
    std::string m_timeLastWritten;
    std::int32_t m_size;
};

} // namespace Skiffline
