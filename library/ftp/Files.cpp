#include <Skiffline/Files.h>

#include "KeyedCollection.h"

namespace Skiffline {

Files::Files() = default;
Files::~Files() = default;

std::shared_ptr<File> Files::Item(const Variant& index) const
{
    return keyedItem(m_items, m_keys, index);
}

std::int32_t Files::Count() const
{
    return static_cast<std::int32_t>(m_items.size());
}

void Files::fAdd(std::shared_ptr<File> file)
{
    const File& added = *file;
    addKeyed(m_items, m_keys, added.m_name, std::move(file));
}

void Files::sClear()
{
    m_items.clear();
    m_keys.clear();
}

} // namespace Skiffline
