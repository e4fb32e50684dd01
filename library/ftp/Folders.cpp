#include <Skiffline/Folders.h>

#include "KeyedCollection.h"

#include <limits>

namespace Skiffline {

Folders::Folders() = default;
Folders::~Folders() = default;

std::shared_ptr<Folder> Folders::Item(const Variant& index) const
{
    return keyedItem(m_items, m_keys, index);
}

std::int16_t Folders::Count() const
{
    // 32767 items still fit; 32768 would wrap to a negative count in the cast below.
    if (m_items.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
        raiseOverflowError();
    return static_cast<std::int16_t>(m_items.size());
}

std::shared_ptr<Folder> Folders::fAdd(std::string name)
{
    auto folder = std::make_shared<Folder>(std::move(name));
    addKeyed(m_items, m_keys, folder->m_path, folder);
    return folder;
}

void Folders::sClear()
{
    // The keys hold positions in m_items, so clearing it alone would leave lookups indexing past
    // its end.
    m_items.clear();
    m_keys.clear();
}

} // namespace Skiffline
