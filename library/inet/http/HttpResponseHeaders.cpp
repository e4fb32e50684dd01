/*
 * Answers queries over the stored lines of one HTTP message, sent or received: parts of its first
 * line, header values by name and index, and the whole block in two raw forms. The lines keep
 * their line ends, so lookups strip them through one helper and only the CRLF form passes them on.
 * Numeric query levels become header names through a table, and the name then goes to the value
 * lookup.
 */
#include "HttpResponseHeaders.h"
#include "../AsciiText.h"

#include "HttpText.h"

#include <array>

namespace Skiffline::inet {

namespace {

// Header names of the query levels 0..67; empty where a level is not a header.
constexpr std::array<std::string_view, 68> kLevelNames = {
    "MIME-Version", "Content-Type", "Content-Transfer-Encoding", "Content-ID",
    "Content-Description", "Content-Length", "Content-Language", "Allow", "Public", "Date",
    "Expires", "Last-Modified", "Message-ID", "URI", "Derived-From", "Cost", "Link", "Pragma",
    "", "", "", "", "", // 18 version, 19 status code, 20 status text, 21 and 22 raw headers
    "Connection", "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language",
    "Authorization", "Content-Encoding", "Forwarded", "From", "If-Modified-Since", "Location",
    "Orig-URI", "Referer", "Retry-After", "Server", "Title", "User-Agent", "WWW-Authenticate",
    "Proxy-Authenticate", "Accept-Ranges", "Set-Cookie", "Cookie",
    "", // 45 request method
    "Refresh", "Content-Disposition", "Age", "Cache-Control", "Content-Base",
    "Content-Location", "Content-MD5", "Content-Range", "ETag", "Host", "If-Match",
    "If-None-Match", "If-Range", "If-Unmodified-Since", "Max-Forwards", "Proxy-Authorization",
    "Range", "Transfer-Encoding", "Upgrade", "Vary", "Via", "Warning"};

} // namespace

HttpResponseHeaders::HttpResponseHeaders(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

std::string_view HttpResponseHeaders::nameOfLevel(std::uint32_t level)
{
    // Levels past 67 and the table's gaps both give an empty name, which findQueried rejects as an
    // invalid query.
    return level < kLevelNames.size() ? kLevelNames[level] : std::string_view{};
}

std::string_view HttpResponseHeaders::withoutLineEnd(std::string_view line)
{
    // The result views the caller's text, so it must not outlive it.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

std::string HttpResponseHeaders::firstLinePart(int part) const
{
    if (m_lines.empty())
        return {};
    std::string_view line = withoutLineEnd(m_lines.front());
    // Each pass drops one word: of "HTTP/1.1 404 Not Found", part 1 is "404" and part 2 "Not
    // Found".
    for (int i = 0; i < part; ++i) {
        const auto space = line.find(' ');
        if (space == std::string_view::npos)
            return {};
        line = line.substr(space + 1);
        // The last part (status text) keeps its inner spaces.
        if (i + 1 == 2)
            return std::string(HttpText::trim(line));
    }
    return std::string(line.substr(0, line.find(' ')));
}

long HttpResponseHeaders::statusCode() const
{
    const std::string code = firstLinePart(1);
    // Three digits exactly, so std::stol can neither throw nor overflow; anything else counts as
    // status 0.
    if (code.size() != 3 || code.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(code);
}

std::optional<std::string> HttpResponseHeaders::value(std::string_view name,
                                                      std::uint32_t index) const
{
    for (std::size_t i = 1; i < m_lines.size(); ++i) {
        const std::string_view line = withoutLineEnd(m_lines[i]);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || !ascii::equalsIgnoringCase(HttpText::trim(line.substr(0, colon)), name))
            continue;
        // Counts down over matching lines only; a header present without a value gives an empty
        // string, not nullopt.
        if (index-- == 0)
            return std::string(HttpText::trim(line.substr(colon + 1)));
    }
    return std::nullopt;
}

std::string HttpResponseHeaders::rawNulSeparated() const
{
    std::string out;
    for (const auto& line : m_lines) {
        const auto text = withoutLineEnd(line);
        // An empty entry would read as the end of the list.
        if (text.empty())
            continue;
        out.append(text);
        out += '\0';
    }
    // Closes the list: lines "A" and "B" give A, NUL, B, NUL, NUL, 5 bytes.
    out += '\0';
    return out;
}

std::string HttpResponseHeaders::rawCrLf() const
{
    std::string out;
    for (const auto& line : m_lines)
        out += line;
    return out;
}

} // namespace Skiffline::inet
