// The replies of an FTP server on the control connection, as libcurl's header callback hands
// them over line by line. Bounded: a line longer than kMaxLineLength or more than
// kMaxTotalLength of text in one exchange (line ends included) makes the exchange fail.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Skiffline::inet {

// One complete reply: its three-digit code and its lines joined with CR LF.
struct FtpReply {
    unsigned code = 0;
    std::string text;
};

class FtpReplyLog {
public:
    static constexpr std::size_t kMaxLineLength = 8 * 1024;
    // Below libcurl's own limit on the reply text of one exchange (300 KiB, counted up to a
    // receive buffer of 128 KiB ahead of the lines handed over), so that ours decides and the
    // failure reads as the invalid reply it is.
    static constexpr std::size_t kMaxTotalLength = 128 * 1024;

    // Forgets the replies of the last exchange.
    void clear();
    // Takes one line as received (with or without its CR LF); false when it breaks a bound.
    bool addLine(std::string_view line);

    // True when a line broke a bound.
    bool overflowed() const noexcept { return m_overflow; }
    // The complete replies of this exchange, oldest first.
    const std::vector<FtpReply>& replies() const noexcept { return m_replies; }
    // The last complete reply; code 0 when there is none.
    FtpReply last() const;

private:
    std::vector<FtpReply> m_replies;
    FtpReply m_pending; // a multi-line reply still open
    bool m_open = false;
    std::size_t m_total = 0;
    bool m_overflow = false;
};

} // namespace Skiffline::inet
