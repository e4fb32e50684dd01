#include <Skiffline/File.h>

#include <Skiffline/Constants.h>

#include <utility>

namespace Skiffline {

File::File(std::string name, std::int32_t attributes, std::string timeCreated,
           std::string timeLastAccessed, std::string timeLastWritten, std::int32_t size)
    : m_name(std::move(name)),
      m_attributes(attributes),
      m_timeCreated(std::move(timeCreated)),
      m_timeLastAccessed(std::move(timeLastAccessed)),
      m_timeLastWritten(std::move(timeLastWritten)),
      m_size(size)
{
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
    for (const auto& [bit, letter] : kLetters) {
        if (m_attributes & bit)
            letters += letter;
    }
    return letters;
}

} // namespace Skiffline
