// What Files and Folders share: items in the order they were added, each also found by its
// key, the item's name compared without regard to letter case.
#pragma once

#include <Skiffline/Variant.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Skiffline {

// name case-folded (foldCase: Unicode's simple folding, any script): the key of an item, and
// of the sizes that Download looks up in the last listing.
std::string collectionKey(std::string_view name);

// Raises Error 9 (subscript out of range): no item at that position or with that name.
[[noreturn]] void raiseLookupError();
// Raises Error 457: an item with that key is already present.
[[noreturn]] void raiseDuplicateKeyError();
// Raises Error 6 (overflow): a count that does not fit its type.
[[noreturn]] void raiseOverflowError();

template <class T>
using KeyedItems = std::vector<std::shared_ptr<T>>;
using KeyIndex = std::unordered_map<std::string, std::size_t>;

// The item at a position (a number, 1 for the first) or with a name (a text, any case).
template <class T>
std::shared_ptr<T> keyedItem(const KeyedItems<T>& items, const KeyIndex& keys, const Variant& index)
{
    if (index.IsText()) {
        const auto found = keys.find(collectionKey(index.ToText()));
        if (found == keys.end())
            raiseLookupError();
        return items[found->second];
    }
    const std::int64_t position = index.ToInt32();
    if (position < 1 || position > static_cast<std::int64_t>(items.size()))
        raiseLookupError();
    return items[static_cast<std::size_t>(position - 1)];
}

// Appends item under name; raises 457 (and adds nothing) when the key is present.
template <class T>
void addKeyed(KeyedItems<T>& items, KeyIndex& keys, std::string_view name, std::shared_ptr<T> item)
{
    if (!keys.try_emplace(collectionKey(name), items.size()).second)
        raiseDuplicateKeyError();
    items.push_back(std::move(item));
}

} // namespace Skiffline
