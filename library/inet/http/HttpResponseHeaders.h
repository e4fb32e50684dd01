// The header block of a response (or of the request as it went out), kept exactly as it
// came, and the lookups of HttpQueryInfo on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Skiffline::inet {

class HttpResponseHeaders {
public:
    HttpResponseHeaders() = default;
    // Lines as they came, each with its own line end; the first is the status (or request)
    // line, the last may be the empty line that ends the block.
    explicit HttpResponseHeaders(std::vector<std::string> lines);

    bool empty() const noexcept { return m_lines.empty(); }
    // The status code of the status line, 0 when there is none.
    long statusCode() const;
    // Status line parts: "HTTP/1.0", "200", "OK" (for a request line: "GET", "/x", "HTTP/1.0").
    std::string firstLinePart(int part) const;

    // The value of the index-th header of that name (ignoring case), or nothing.
    std::optional<std::string> value(std::string_view name, std::uint32_t index) const;
    // The status line and every header without line ends, each followed by a NUL, then a NUL.
    std::string rawNulSeparated() const;
    // The block exactly as it came, with its CR LF line ends and the closing empty line.
    std::string rawCrLf() const;

    // The header name that a query level (0..67) stands for, or empty for levels that are
    // not a header (18 to 22, 45) or unknown.
    static std::string_view nameOfLevel(std::uint32_t level);

private:
    static std::string_view withoutLineEnd(std::string_view line);
    std::vector<std::string> m_lines;
};

} // namespace Skiffline::inet
