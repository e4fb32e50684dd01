#include "HandleTable.h"

#include "ErrorCodes.h"
#include "LastError.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Skiffline::inet {

namespace {

struct Entry {
    std::shared_ptr<Handle> handle;
    std::uintptr_t parent = 0;
    std::vector<std::uintptr_t> children;
};
} // namespace

struct HandleTable::Impl {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Entry> entries;
    std::uintptr_t next = 0x1000;

    // Detaches a handle and its descendants from the table, children first, so that they can
    // be closed outside the lock.
    void detach(std::uintptr_t id, std::vector<std::shared_ptr<Handle>>& closing)
    {
        auto it = entries.find(id);
        if (it == entries.end())
            return;
        const auto children = it->second.children;
        for (auto child : children)
            detach(child, closing);
        it = entries.find(id);
        closing.push_back(std::move(it->second.handle));
        if (auto parent = entries.find(it->second.parent); parent != entries.end()) {
            auto& siblings = parent->second.children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
        }
        entries.erase(it);
    }
};

HandleTable& HandleTable::instance()
{
    static HandleTable table;
    return table;
}

HandleTable::Impl& HandleTable::impl()
{
    static Impl state;
    return state;
}

HINTERNET HandleTable::add(std::shared_ptr<Handle> handle, HINTERNET parent)
{
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    const auto id = s.next;
    s.next += 0x10;
    const auto parentId = reinterpret_cast<std::uintptr_t>(parent);
    s.entries.emplace(id, Entry{std::move(handle), parentId, {}});
    if (auto p = s.entries.find(parentId); p != s.entries.end())
        p->second.children.push_back(id);
    return reinterpret_cast<HINTERNET>(id);
}

std::shared_ptr<Handle> HandleTable::find(HINTERNET handle)
{
    auto& s = impl();
    std::lock_guard lock(s.mutex);
    auto it = s.entries.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == s.entries.end()) {
        fail(kInvalidHandle);
        return nullptr;
    }
    return it->second.handle;
}

std::shared_ptr<Handle> HandleTable::findKind(HINTERNET handle, HandleKind kind)
{
    auto found = find(handle);
    if (found && found->kind() != kind) {
        fail(kIncorrectHandleType);
        return nullptr;
    }
    return found;
}

bool HandleTable::close(HINTERNET handle)
{
    std::vector<std::shared_ptr<Handle>> closing;
    {
        auto& s = impl();
        std::lock_guard lock(s.mutex);
        const auto id = reinterpret_cast<std::uintptr_t>(handle);
        if (!s.entries.count(id))
            return fail(kInvalidHandle);
        s.detach(id, closing);
    }
    // The handle asked for is the last one detached; only its own end decides the result.
    bool ok = true;
    for (std::size_t i = 0; i < closing.size(); ++i) {
        const bool closed = closing[i]->close();
        if (i + 1 == closing.size())
            ok = closed;
    }
    return ok;
}

} // namespace Skiffline::inet
