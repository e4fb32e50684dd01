// The object behind an Internet handle. Each kind overrides what it supports; the rest fails
// with 12018 (incorrect handle type).
#pragma once

#include <cstdint>

namespace Skiffline::inet {

enum class HandleKind { Session, HttpConnection, FileConnection, HttpRequest, File, Find };

class Handle {
public:
    explicit Handle(HandleKind kind) noexcept : m_kind(kind) {}
    virtual ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HandleKind kind() const noexcept { return m_kind; }

    virtual bool read(void* buffer, std::uint32_t toRead, std::uint32_t* read);
    virtual bool write(const void* buffer, std::uint32_t toWrite, std::uint32_t* written);
    // write() of the next toWrite bytes of the open file fd; by default read here and
    // written, by a handle that can send them straight from the file as they go out.
    virtual bool writeFrom(int fd, std::uint32_t toWrite, std::uint32_t* written);
    // Option calls other than the global version option; unknown options fail with 12009.
    virtual bool queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength);
    virtual bool setOption(std::uint32_t option, const void* buffer, std::uint32_t bufferLength);
    // Ends what the handle has under way before it is destroyed; false (with the last error)
    // when that end failed. Called once, by InternetCloseHandle or by the close of a parent.
    virtual bool close();

private:
    HandleKind m_kind;
};

} // namespace Skiffline::inet
