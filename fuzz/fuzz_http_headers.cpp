// What the HTTP layer reads without the network: a response's header block as the engine
// hands it over line by line, a redirect's Location resolved against the request's place,
// and header text a caller adds to a request.
//   byte 0     bit 0 https; bit 1 the request's host is "::1" (else "127.0.0.1");
//              bits 2-6 the modifiers of the added headers
//   bytes 1-2  the request's port (little-endian)
//   rest       header block "@@NEXT@@" Location value "@@NEXT@@" object name "@@NEXT@@" added headers
// A resolved place and every added header must be safe to put on the wire: no blank,
// control or non-ASCII byte in a request target, no blank or control below DEL in a host, no
// line break in a header.
#include "FuzzCheck.h"
#include "PeerScript.h"
#include "inet/http/HttpHeaderList.h"
#include "inet/http/HttpLocation.h"
#include "inet/http/HttpResponseHeaders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Skiffline::inet;

using SkifflineFuzz::check;

bool wireSafe(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte >= 0x7F;
    });
}

// A host holds no blank, no control that could end a line and no delimiter of a URL; the
// engine refuses what else it cannot connect to.
bool hostSafe(std::string_view host)
{
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || std::string_view("/?#@").find(c) != std::string_view::npos;
    });
}

void checkPlace(const HttpLocation& place)
{
    check(!place.target.empty() && place.target.front() == '/' && wireSafe(place.target));
    check(hostSafe(place.host));
}

void headerBlock(std::string_view block)
{
    std::vector<std::string> lines;
    std::string whole;
    for (std::string_view rest = block; !rest.empty();) {
        const auto end = rest.find('\n');
        const auto take = end == std::string_view::npos ? rest.size() : end + 1;
        lines.emplace_back(rest.substr(0, take));
        rest.remove_prefix(take);
    }
    const HttpResponseHeaders headers(lines);
    check(headers.empty() == lines.empty());
    const long status = headers.statusCode();
    check(status >= 0 && status <= 999);
    for (int part = 0; part < 4; ++part)
        headers.firstLinePart(part);
    check(headers.rawCrLf() == block);
    const std::string nul = headers.rawNulSeparated();
    check(!nul.empty() && nul.back() == '\0');
    for (std::uint32_t level = 0; level < 70; ++level) {
        const auto name = HttpResponseHeaders::nameOfLevel(level);
        if (!name.empty())
            headers.value(name, 0);
    }
    // Every header of the first one's name, by index.
    if (lines.size() > 1) {
        const std::string_view second = lines[1];
        const std::string name(second.substr(0, second.find(':')));
        for (std::uint32_t index = 0; index < lines.size() && headers.value(name, index); ++index) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const bool secure = data[0] & 1;
    const std::string host = (data[0] & 2) ? "::1" : "127.0.0.1";
    static constexpr std::array<std::uint32_t, 5> modifierBits{
        HttpHeaderList::kAddIfNew, HttpHeaderList::kAdd, HttpHeaderList::kCoalesceWithComma,
        HttpHeaderList::kCoalesceWithSemicolon, HttpHeaderList::kReplace};
    std::uint32_t modifiers = 0;
    for (std::size_t i = 0; i < modifierBits.size(); ++i)
        if (data[0] & (4u << i))
            modifiers |= modifierBits[i];
    const auto port = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
    SkifflineFuzz::PeerScript parts(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3), 4);
    const std::string block = parts.next().value_or("");
    const std::string location = parts.next().value_or("");
    const std::string object = parts.next().value_or("");
    const std::string added = parts.next().value_or("");

    headerBlock(block);

    const HttpLocation place = HttpLocation::forObject(secure, host, port, object);
    checkPlace(place);
    place.authority();
    if (const auto next = place.resolve(location)) {
        checkPlace(*next);
        check(next->port != 0);
        next->sameOrigin(place);
    }

    HttpHeaderList list;
    list.apply("X-First: 1\r\nCookie: a=b", HttpHeaderList::kAdd);
    const auto before = list.lines();
    if (list.apply(added, modifiers) == 12153)
        check(list.lines() == before); // a malformed text changes nothing
    for (const auto& line : list.lines())
        check(HttpHeaderList::isSafeValue(line));
    return 0;
}
