// A listing collection of an FTP object (Files or Folders) as Python holds it. Every read enters
// the object's use guard: EnumerateFolder refills the same collection with the GIL released, so
// a thread that read it meanwhile would read it half made; it gets RuntimeError instead, as for
// the object itself.
#pragma once

#include "UseGuard.h"

#include <memory>

namespace SkifflinePython {

template <class Collection>
struct Listing {
    std::shared_ptr<Collection> items;
    std::shared_ptr<UseGuard> guard;

    // The collection, for as long as entry lives.
    const Collection& read(const UseGuard::Entry& /*entry*/) const { return *items; }
    [[nodiscard]] UseGuard::Entry enter() const { return guard->enter("FTP"); }
};

} // namespace SkifflinePython
