// URL cracking and canonicalisation with the flag words, buffer capacities and missing
// buffers drawn from the input:
//   byte 0  crack flags      bits 0-6 pick the ICU flags, bit 7 adds a bit the layer does not know
//   byte 1  canonical flags  the same
//   byte 2  capacity of every caller buffer (0 to 255 characters)
//   byte 3  bits 0-5: which component buffers of the crack are missing (null)
//   rest    the URL
// Every caller buffer is a heap block of exactly its capacity, so a write past it is caught.
#include "FuzzCheck.h"
#include "CrackUrl.h"
#include "UrlRecord.h"
#include "inet/InternetApi.h"

#include <Skiffline/Constants.h>
#include <Skiffline/URLParts.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Skiffline;
using namespace Skiffline::inet;
using SkifflineFuzz::check;

constexpr std::array<std::uint32_t, 7> kIcuFlags{
    static_cast<std::uint32_t>(SKL_ICU_ESCAPE),      SKL_ICU_USERNAME, SKL_ICU_NO_ENCODE,
    SKL_ICU_DECODE, SKL_ICU_NO_META, SKL_ICU_ENCODE_SPACES_ONLY, SKL_ICU_BROWSER_MODE};
constexpr std::uint32_t kUnknownFlag = 0x00000100;

std::uint32_t flagsOf(std::uint8_t byte)
{
    std::uint32_t flags = 0;
    for (std::size_t i = 0; i < kIcuFlags.size(); ++i)
        if (byte & (1u << i))
            flags |= kIcuFlags[i];
    if (byte & 0x80)
        flags |= kUnknownFlag;
    return flags;
}

// After a failed call: true when it failed for want of room (122). Flags with a bit the
// layer does not know must have been refused as a parameter (87).
bool refusedForRoom(std::uint32_t flags)
{
    if (flags & kUnknownFlag) {
        check(GetLastError() == SKL_ERROR_INVALID_PARAMETER);
        return false;
    }
    return GetLastError() == SKL_ERROR_INSUFFICIENT_BUFFER;
}

// The six text buffers of one crack, each a heap block of its own capacity.
class Buffers {
public:
    Buffers(const std::array<std::uint32_t, 6>& capacities, unsigned missing)
    {
        for (std::size_t i = 0; i < 6; ++i) {
            m_capacity[i] = capacities[i];
            if (!(missing & (1u << i)))
                m_storage[i] = std::make_unique<char[]>(capacities[i] ? capacities[i] : 1);
        }
        bind();
    }

    UrlComponents parts;

    char* buffer(std::size_t i) const { return m_storage[i].get(); }
    std::uint32_t capacity(std::size_t i) const { return m_capacity[i]; }
    std::uint32_t& length(std::size_t i)
    {
        std::uint32_t* lengths[] = {&parts.schemeLength,   &parts.hostNameLength,
                                    &parts.userNameLength, &parts.passwordLength,
                                    &parts.urlPathLength,  &parts.extraInfoLength};
        return *lengths[i];
    }

private:
    void bind()
    {
        char** slots[] = {&parts.scheme,   &parts.hostName, &parts.userName,
                          &parts.password, &parts.urlPath,  &parts.extraInfo};
        for (std::size_t i = 0; i < 6; ++i) {
            *slots[i] = m_storage[i].get();
            length(i) = m_capacity[i];
        }
    }

    std::array<std::unique_ptr<char[]>, 6> m_storage;
    std::array<std::uint32_t, 6> m_capacity{};
};

// A crack that fails for a small buffer reports each needed capacity; a crack with those
// capacities succeeds, and every text it writes fits, ends in its NUL and holds no other.
void crackWithCapacities(const char* url, std::uint32_t urlLength, std::uint32_t flags,
                         std::uint32_t capacity, unsigned missing)
{
    std::array<std::uint32_t, 6> capacities;
    capacities.fill(capacity);
    Buffers first(capacities, missing);
    if (InternetCrackUrl(url, urlLength, flags, &first.parts)) {
        for (std::size_t i = 0; i < 6; ++i) {
            if (!first.buffer(i))
                continue;
            check(first.length(i) < first.capacity(i));
            check(std::strlen(first.buffer(i)) == first.length(i));
        }
        return;
    }
    if (!refusedForRoom(flags))
        return;
    for (std::size_t i = 0; i < 6; ++i)
        capacities[i] = first.length(i);
    Buffers second(capacities, missing);
    check(InternetCrackUrl(url, urlLength, flags, &second.parts));
    for (std::size_t i = 0; i < 6; ++i)
        if (second.buffer(i))
            check(std::strlen(second.buffer(i)) == second.length(i));
}

// A canonical form that does not fit reports the capacity it needs, and fits in that.
void canonicalize(const char* url, std::uint32_t flags, std::uint32_t capacity)
{
    auto buffer = std::make_unique<char[]>(capacity ? capacity : 1);
    std::uint32_t length = capacity;
    if (InternetCanonicalizeUrl(url, capacity ? buffer.get() : nullptr, &length, flags)) {
        check(length < capacity);
        check(std::strlen(buffer.get()) == length);
        return;
    }
    if (!refusedForRoom(flags))
        return;
    const std::uint32_t needed = length;
    check(needed > capacity);
    auto fitting = std::make_unique<char[]>(needed);
    length = needed;
    check(InternetCanonicalizeUrl(url, fitting.get(), &length, flags));
    check(length == needed - 1 && std::strlen(fitting.get()) == length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::uint32_t crackFlags = flagsOf(data[0]);
    const std::uint32_t canonicalFlags = flagsOf(data[1]);
    const std::uint32_t capacity = data[2];
    const unsigned missing = data[3] & 0x3F;
    const std::string url(reinterpret_cast<const char*>(data) + 4, size - 4);

    // The crack takes the URL by its length: a block without a NUL after it.
    if (!url.empty()) {
        auto exact = std::make_unique<char[]>(url.size());
        std::memcpy(exact.get(), url.data(), url.size());
        crackWithCapacities(exact.get(), static_cast<std::uint32_t>(url.size()), crackFlags,
                            capacity, missing);
    }
    // Length 0: up to the NUL.
    crackWithCapacities(url.c_str(), 0, crackFlags, capacity, missing);
    canonicalize(url.c_str(), canonicalFlags, capacity);

    UrlRecord record;
    fCrackUrl(record, url);
    URLParts parts;
    parts.Canonicalize2(url, static_cast<std::int32_t>(canonicalFlags));
    return 0;
}
