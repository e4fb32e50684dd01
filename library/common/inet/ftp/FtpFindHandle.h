// The handle of a directory listing: the entries, read and parsed whole when it was opened.
#pragma once

#include "../Handle.h"
#include "../InternetApi.h"

#include <cstddef>
#include <vector>

namespace Skiffline::inet {

class FtpFindHandle final : public Handle {
public:
    explicit FtpFindHandle(std::vector<FindData> entries)
        : Handle(HandleKind::FtpFind), m_entries(std::move(entries))
    {
    }

    // Copies the next entry to *data; false at the end.
    bool next(FindData* data)
    {
        if (m_next >= m_entries.size())
            return false;
        *data = m_entries[m_next++];
        return true;
    }

private:
    std::vector<FindData> m_entries;
    std::size_t m_next = 0;
};

} // namespace Skiffline::inet
