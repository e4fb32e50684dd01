#include "BodyText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace Skiffline {

namespace {

// Up to this size the text grows as a string does: a doubling costs at most that much again.
constexpr std::size_t kInPlaceLimit = std::size_t{1} << 20;
// The pieces in which the pages move into the text; a multiple of any page size.
constexpr std::size_t kSlice = std::size_t{1} << 20;
// The most that a body's announced length reserves before its bytes arrive.
constexpr std::size_t kMaxReserved = std::size_t{64} << 20;

std::size_t roundedToPages(std::size_t size)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

} // namespace

BodyText::BodyText(std::int64_t expected)
{
    // The length is the server's word. One above kMaxReserved is taken as unknown: that body
    // is gathered in pages, which cost only the bytes that arrive. One that cannot be reserved
    // (beyond the memory) leaves the text to grow as the bytes arrive too.
    if (expected <= 0 || static_cast<std::uint64_t>(expected) > kMaxReserved)
        return;
    try {
        m_text.reserve(static_cast<std::size_t>(expected));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

BodyText::~BodyText()
{
    releasePages();
}

void BodyText::append(const char* bytes, std::size_t count)
{
    if (!m_pages) {
        const std::size_t size = m_text.size() + count;
        if (size <= m_text.capacity() || size <= kInPlaceLimit) {
            m_text.append(bytes, count);
            return;
        }
        growPages(size);
        std::memcpy(m_pages, m_text.data(), m_text.size());
        m_used = m_text.size();
        std::string().swap(m_text);
    } else if (m_used + count > m_mapped) {
        growPages(m_used + count);
    }
    std::memcpy(m_pages + m_used, bytes, count);
    m_used += count;
}

// Maps the pages, or grows them to hold needed bytes. Their address space doubles, which
// costs no memory until it is written; mremap moves the pages themselves, never a copy.
void BodyText::growPages(std::size_t needed)
{
    const std::size_t size = roundedToPages(std::max(needed, 2 * m_mapped));
    void* pages = m_pages ? ::mremap(m_pages, m_mapped, size, MREMAP_MAYMOVE)
                          : ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    m_pages = static_cast<char*>(pages);
    m_mapped = size;
}

void BodyText::releasePages() noexcept
{
    if (m_pages)
        ::munmap(m_pages, m_mapped);
    m_pages = nullptr;
    m_mapped = m_used = 0;
}

std::string BodyText::take()
{
    if (!m_pages)
        return std::move(m_text);
    std::string text;
    text.reserve(m_used);
    for (std::size_t at = 0; at < m_used; at += kSlice) {
        const std::size_t count = std::min(kSlice, m_used - at);
        text.append(m_pages + at, count);
        ::madvise(m_pages + at, count, MADV_DONTNEED);
    }
    releasePages();
    return text;
}

} // namespace Skiffline
