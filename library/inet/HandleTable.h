// The table that maps handle values to their objects. Handles form a tree: closing one closes
// the handles opened under it first. Lookups of unknown or closed handles fail with 6
// (invalid handle); lookups of the wrong kind with 12018.
#pragma once

#include "Handle.h"
#include "InternetApi.h"

#include <memory>

namespace Skiffline::inet {

class HandleTable {
public:
    static HandleTable& instance();

    // Registers a new handle under parent (null for a session) and returns its value.
    HINTERNET add(std::shared_ptr<Handle> handle, HINTERNET parent);
    // The object of a handle, or null with the last error 6.
    std::shared_ptr<Handle> find(HINTERNET handle);
    // The object of a handle of one kind, or null with the last error 6 or 12018.
    template <class T>
    std::shared_ptr<T> findAs(HINTERNET handle, HandleKind kind)
    {
        return std::static_pointer_cast<T>(findKind(handle, kind));
    }
    // Closes a handle and those under it, children first. False when the handle is unknown
    // (last error 6) or when its own close() failed.
    bool close(HINTERNET handle);

private:
    HandleTable() = default;
    std::shared_ptr<Handle> findKind(HINTERNET handle, HandleKind kind);
    struct Impl;
    Impl& impl();
};

} // namespace Skiffline::inet
