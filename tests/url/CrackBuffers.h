// Caller buffers for every component of an InternetCrackUrl, each of one capacity and followed
// by guard bytes that the crack must never touch.
#pragma once

#include "inet/InternetApi.h"

#include <array>
#include <string>
#include <utility>

namespace SkifflineTest {

class CrackBuffers {
public:
    explicit CrackBuffers(std::uint32_t capacity) : m_capacity(capacity)
    {
        for (std::size_t i = 0; i < kSlots.size(); ++i) {
            m_storage[i] = std::string(capacity, '\0') + kGuard;
            parts.*kSlots[i].first = m_storage[i].data();
            parts.*kSlots[i].second = capacity;
        }
    }
    CrackBuffers(const CrackBuffers&) = delete;
    CrackBuffers& operator=(const CrackBuffers&) = delete;

    // Cracks url (its whole length) with flags; the default decodes escapes.
    bool crack(const std::string& url, std::uint32_t flags = 0x80000000)
    {
        return Skiffline::inet::InternetCrackUrl(url.data(), static_cast<std::uint32_t>(url.size()),
                                                 flags, &parts);
    }
    // True when nothing was written past any buffer's capacity.
    bool guardsIntact() const
    {
        for (const std::string& storage : m_storage) {
            if (storage.substr(m_capacity) != kGuard)
                return false;
        }
        return true;
    }

    Skiffline::inet::UrlComponents parts;

private:
    using Slot = std::pair<char* Skiffline::inet::UrlComponents::*,
                           std::uint32_t Skiffline::inet::UrlComponents::*>;
    static constexpr std::array<Slot, 6> kSlots{{
        {&Skiffline::inet::UrlComponents::scheme, &Skiffline::inet::UrlComponents::schemeLength},
        {&Skiffline::inet::UrlComponents::hostName,
         &Skiffline::inet::UrlComponents::hostNameLength},
        {&Skiffline::inet::UrlComponents::userName,
         &Skiffline::inet::UrlComponents::userNameLength},
        {&Skiffline::inet::UrlComponents::password,
         &Skiffline::inet::UrlComponents::passwordLength},
        {&Skiffline::inet::UrlComponents::urlPath, &Skiffline::inet::UrlComponents::urlPathLength},
        {&Skiffline::inet::UrlComponents::extraInfo,
         &Skiffline::inet::UrlComponents::extraInfoLength},
    }};
    static constexpr const char* kGuard = "########";

    std::uint32_t m_capacity;
    std::array<std::string, 6> m_storage;
};

} // namespace SkifflineTest
