#include "HttpHeaderList.h"
#include "../AsciiText.h"

#include "../ErrorCodes.h"
#include "HttpText.h"

#include <algorithm>

namespace Skiffline::inet {

bool HttpHeaderList::isSafeValue(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7F;
    });
}

bool HttpHeaderList::isToken(std::string_view text)
{
    static constexpr std::string_view separators = "()<>@,;:\\\"/[]?={} \t";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F && separators.find(c) == std::string_view::npos;
    });
}

std::uint32_t HttpHeaderList::apply(std::string_view text, std::uint32_t modifiers)
{
    std::vector<std::pair<std::string, std::string>> parsed;
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
        if (line.empty())
            continue;
        // A line that begins with a blank would continue the line before it (an obsolete
        // folding) on the wire, or pass for a header of its own once its blank is trimmed.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || !isSafeValue(line) || line.front() == ' ' ||
            line.front() == '\t')
            return kInvalidHeader;
        const auto name = HttpText::trim(line.substr(0, colon));
        if (!isToken(name))
            return kInvalidHeader;
        parsed.emplace_back(std::string(name), std::string(HttpText::trim(line.substr(colon + 1))));
    }
    for (auto& [name, value] : parsed) {
        if (const auto error = applyOne(std::move(name), std::move(value), modifiers))
            return error;
    }
    return 0;
}

std::uint32_t HttpHeaderList::applyOne(std::string name, std::string value, std::uint32_t modifiers)
{
    auto existing = std::find_if(m_headers.begin(), m_headers.end(),
                                 [&](const auto& header) { return ascii::equalsIgnoringCase(header.first, name); });
    const bool found = existing != m_headers.end();
    if (modifiers & kReplace) {
        if (!found)
            return (modifiers & kAdd) ? (value.empty() ? 0 : applyOne(name, value, 0))
                                      : kHeaderNotFound;
        if (value.empty())
            m_headers.erase(existing);
        else
            existing->second = std::move(value);
        return 0;
    }
    if ((modifiers & kAddIfNew) && found)
        return kHeaderAlreadyExists;
    if ((modifiers & (kCoalesceWithComma | kCoalesceWithSemicolon)) && found) {
        const char* separator = (modifiers & kCoalesceWithComma) ? ", " : "; ";
        existing->second += existing->second.empty() ? value : separator + value;
        return 0;
    }
    m_headers.emplace_back(std::move(name), std::move(value));
    return 0;
}

std::vector<std::string> HttpHeaderList::lines() const
{
    std::vector<std::string> out;
    out.reserve(m_headers.size());
    for (const auto& [name, value] : m_headers)
        out.push_back(name + ": " + value);
    return out;
}

bool HttpHeaderList::contains(std::string_view name) const
{
    return std::any_of(m_headers.begin(), m_headers.end(),
                       [&](const auto& header) { return ascii::equalsIgnoringCase(header.first, name); });
}

void HttpHeaderList::remove(std::string_view name)
{
    m_headers.erase(std::remove_if(m_headers.begin(), m_headers.end(),
                                   [&](const auto& header) { return ascii::equalsIgnoringCase(header.first, name); }),
                    m_headers.end());
}

} // namespace Skiffline::inet
