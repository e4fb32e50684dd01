#include "HandleTable.h"

#include "ErrorCodes.h"
#include "LastError.h"

#include <algorithm>

namespace Skiffline::inet {

HandleTable& HandleTable::instance()
{
    static HandleTable table;
    return table;
}

HINTERNET HandleTable::add(std::shared_ptr<Handle> handle, HINTERNET parent)
{
    const auto parentId = reinterpret_cast<std::uintptr_t>(parent);
    std::lock_guard lock(m_mutex);
    const auto id = m_next;
    m_next += 0x10;
    m_entries.emplace(id, Entry{std::move(handle), parentId, {}});
    if (auto p = m_entries.find(parentId); p != m_entries.end())
        p->second.children.push_back(id);
    return reinterpret_cast<HINTERNET>(id);
}

HandleTable::Found<Handle> HandleTable::lookup(HINTERNET handle, const HandleKind* kind)
{
    std::shared_ptr<Handle> found;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_entries.end())
            return {nullptr, Status::error(kInvalidHandle)};
        found = it->second.handle;
    }
    if (kind && found->kind() != *kind)
        return {nullptr, Status::error(kIncorrectHandleType)};
    return {std::move(found), Status()};
}

std::shared_ptr<Handle> HandleTable::failUnlessFound(Found<Handle> found)
{
    return found.status.report() ? std::move(found.handle) : nullptr;
}

std::shared_ptr<Handle> HandleTable::find(HINTERNET handle)
{
    return failUnlessFound(lookup(handle, nullptr));
}

void HandleTable::detach(std::uintptr_t id, std::vector<std::shared_ptr<Handle>>& closing)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    const auto children = it->second.children;
    for (auto child : children)
        detach(child, closing);
    it = m_entries.find(id);
    closing.push_back(std::move(it->second.handle));
    if (auto parent = m_entries.find(it->second.parent); parent != m_entries.end()) {
        auto& siblings = parent->second.children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    }
    m_entries.erase(it);
}

bool HandleTable::close(HINTERNET handle)
{
    std::vector<std::shared_ptr<Handle>> closing;
    {
        std::lock_guard lock(m_mutex);
        const auto id = reinterpret_cast<std::uintptr_t>(handle);
        if (!m_entries.count(id))
            return fail(kInvalidHandle);
        detach(id, closing);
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
