#include "FtpReplyLog.h"

namespace Skiffline::inet {

namespace {

// The code of a line that starts "ddd " or "ddd-" (or is just "ddd"); 0 otherwise.
unsigned lineCode(std::string_view line, char& separator)
{
    if (line.size() < 3)
        return 0;
    unsigned code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        code = code * 10 + static_cast<unsigned>(line[i] - '0');
    }
    separator = line.size() > 3 ? line[3] : ' ';
    return (separator == ' ' || separator == '-') ? code : 0;
}

} // namespace

void FtpReplyLog::clear()
{
    m_replies.clear();
    m_pending = {};
    m_open = false;
    m_total = 0;
    m_overflow = false;
}

bool FtpReplyLog::addLine(std::string_view line)
{
    // Counted with its line end: a flood of empty lines grows the reply text too.
    m_total += line.size();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.size() > kMaxLineLength || m_total > kMaxTotalLength) {
        m_overflow = true;
        return false;
    }
    char separator = ' ';
    const unsigned code = lineCode(line, separator);
    if (!m_open) {
        // libcurl also hands over header lines of its own making (for example
        // "Content-Length:"); they are no reply and are passed over.
        if (!code)
            return true;
        m_pending = FtpReply{code, std::string(line)};
        m_open = separator == '-';
    } else {
        m_pending.text += "\r\n";
        m_pending.text += line;
        // A multi-line reply ends with a line that repeats its code followed by a space.
        m_open = !(code == m_pending.code && separator == ' ');
    }
    if (!m_open)
        m_replies.push_back(std::move(m_pending));
    return true;
}

FtpReply FtpReplyLog::last() const
{
    return m_replies.empty() ? FtpReply{} : m_replies.back();
}

} // namespace Skiffline::inet
