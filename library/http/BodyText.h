// The text of a response body as HTML gathers it, holding about the body's size at its peak:
// a body whose known length is at most 64 MiB is read into text reserved for it; any other
// (a length beyond that is the server's word alone) is gathered in pages that grow in place
// and is moved into the text at the end a slice at a time, each slice's pages given back once
// it is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Skiffline {

class BodyText {
public:
    // expected: the body's length, or a negative number when it is not known.
    explicit BodyText(std::int64_t expected);
    ~BodyText();
    BodyText(const BodyText&) = delete;
    BodyText& operator=(const BodyText&) = delete;

    // Throws std::bad_alloc when there is no memory for the bytes.
    void append(const char* bytes, std::size_t count);
    // The text gathered; the object is empty afterwards.
    std::string take();

private:
    void growPages(std::size_t needed);
    void releasePages() noexcept;

    std::string m_text;
    char* m_pages = nullptr;  // the pages, once the text outgrew what it could take in place
    std::size_t m_mapped = 0; // their size
    std::size_t m_used = 0;   // the bytes in them
};

} // namespace Skiffline
