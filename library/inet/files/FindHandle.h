// The handle of a directory listing: the entries, read and parsed whole when it was opened,
// each let go of once it was handed out.
#pragma once

#include "../Handle.h"
#include "../InternetApi.h"
#include "ListedEntry.h"


namespace Skiffline::inet {

class FindHandle final : public Handle {
public:
    explicit FindHandle(ListedEntries entries)
        : Handle(HandleKind::Find), m_entries(std::move(entries))
    {
    }

    // Copies the next entry to *data; false at the end.
    bool next(FindData* data)
    {
        if (m_entries.empty())
            return false;
        m_entries.front().record(*data);
        m_entries.pop_front();
        return true;
    }

private:
    ListedEntries m_entries;
};

} // namespace Skiffline::inet
