#include <Skiffline/File.h>

#include <Skiffline/Constants.h>

#include "FileTimeText.h"

#include <utility>

namespace Skiffline {

File::File(std::string name, std::int32_t attributes, std::uint64_t timeCreated,
           std::uint64_t timeLastAccessed, std::uint64_t timeLastWritten, std::uint64_t size)
    : m_name(std::move(name)),
      m_attributes(attributes),
      m_size(size),
      m_timeCreated(timeCreated),
      m_timeLastAccessed(timeLastAccessed),
      m_timeLastWritten(timeLastWritten)
{
}

Variant File::TimeCreated() const
{
    return Variant(fFileTimeToText(m_timeCreated));
}

Variant File::TimeLastAccessed() const
{
    return Variant(fFileTimeToText(m_timeLastAccessed));
}

Variant File::TimeLastWritten() const
{
    return Variant(fFileTimeToText(m_timeLastWritten));
}

std::string File::AttributesString() const
{
    static constexpr struct {
        std::int32_t bit;
        char letter;
    } kLetters[] = {
        {SKL_FILE_ATTRIBUTE_READONLY, 'R'},   {SKL_FILE_ATTRIBUTE_HIDDEN, 'H'},
        {SKL_FILE_ATTRIBUTE_SYSTEM, 'S'},     {SKL_FILE_ATTRIBUTE_DIRECTORY, 'D'},
        {SKL_FILE_ATTRIBUTE_ARCHIVE, 'A'},    {SKL_FILE_ATTRIBUTE_NORMAL, 'N'},
        {SKL_FILE_ATTRIBUTE_TEMPORARY, 'T'},  {SKL_FILE_ATTRIBUTE_COMPRESSED, 'C'},
    };
    std::string letters;
    // Letters come out in table order: read-only plus archive gives "RA". Bits outside the table
    // add nothing, and 0 gives an empty text.
    for (const auto& [bit, letter] : kLetters) {
        if (m_attributes & bit)
            letters += letter;
    }
    return letters;
}

} // namespace Skiffline
