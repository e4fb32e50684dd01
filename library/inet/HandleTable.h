// The table that maps handle values to their objects. Handles form a tree: closing one closes
// the handles opened under it first. Lookups of unknown or closed handles fail with 6
// (invalid handle); lookups of the wrong kind with 12018.
//
// Threads: the handles of one session are used from one thread (only its cancel token is
// touched from others), but sessions on several threads add, look up and close their handles in
// this one table at the same time, and a handle value must be checked before anything is known
// of it (a closed or made-up value fails with 6 and touches nothing). So one small lock guards
// the map and the tree links, and nothing else: it is held for an insert, a lookup or the
// detach of a tree, never while a handle works (a read, a write, a send, a close), so no thread
// waits behind another's transfer. A lock per session tree would not make this one go: the
// table must be searched for a value before its session is known.
#pragma once

#include "Handle.h"
#include "InternetApi.h"
#include "Status.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Skiffline::inet {

class HandleTable {
public:
    static HandleTable& instance();

    // What a lookup found: the object, or null and the failure (6 or 12018).
    template <class T>
    struct Found {
        std::shared_ptr<T> handle;
        Status status;
    };

    // Registers a new handle under parent (null for a session) and returns its value.
    HINTERNET add(std::shared_ptr<Handle> handle, HINTERNET parent);
    // The object of a handle of one kind, or the failure; the last error stays as it is.
    template <class T>
    Found<T> lookupAs(HINTERNET handle, HandleKind kind)
    {
        auto found = lookup(handle, &kind);
        return {std::static_pointer_cast<T>(std::move(found.handle)), std::move(found.status)};
    }
    // The object of a handle, or null with the last error 6.
    std::shared_ptr<Handle> find(HINTERNET handle);
    // The object of a handle of one kind, or null with the last error 6 or 12018.
    template <class T>
    std::shared_ptr<T> findAs(HINTERNET handle, HandleKind kind)
    {
        return std::static_pointer_cast<T>(failUnlessFound(lookup(handle, &kind)));
    }
    // Closes a handle and those under it, children first. False when the handle is unknown
    // (last error 6) or when its own close() failed.
    bool close(HINTERNET handle);

private:
    struct Entry {
        std::shared_ptr<Handle> handle;
        std::uintptr_t parent = 0;
        std::vector<std::uintptr_t> children;
    };

    HandleTable() = default;
    // kind null: a handle of any kind.
    Found<Handle> lookup(HINTERNET handle, const HandleKind* kind);
    static std::shared_ptr<Handle> failUnlessFound(Found<Handle> found);
    // Takes a handle and its descendants out of the map, children first, into closing, so that
    // they are closed once the lock is released. Called with m_mutex held.
    void detach(std::uintptr_t id, std::vector<std::shared_ptr<Handle>>& closing);

    std::mutex m_mutex; // guards m_entries and m_next (see the note on threads above)
    std::unordered_map<std::uintptr_t, Entry> m_entries;
    std::uintptr_t m_next = 0x1000;
};

} // namespace Skiffline::inet
