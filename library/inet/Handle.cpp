/*
 * Supplies the plain answers of a handle: reads, writes and options fail with an error code, and
 * closing succeeds. Only writeFrom() does real work, ending in write().
 */
#include "Handle.h"

#include "ErrorCodes.h"
#include "FileRead.h"
#include "LastError.h"

#include <vector>

namespace Skiffline::inet {

Handle::~Handle() = default;

bool Handle::read(void*, std::uint32_t, std::uint32_t* read)
{
    // Zeroed on failure too, so the caller finds no stale count.
    if (read)
        *read = 0;
    return fail(kIncorrectHandleType);
}

bool Handle::write(const void*, std::uint32_t, std::uint32_t* written)
{
    if (written)
        *written = 0;
    return fail(kIncorrectHandleType);
}

bool Handle::writeFrom(int fd, std::uint32_t toWrite, std::uint32_t* written)
{
    // The whole block is read before write() sees any of it: asked for 100 bytes with 60 left in
    // the file, it fails with 38, reports 0 and sends nothing.
    std::vector<char> bytes(toWrite);
    if (const auto error = readExactly(fd, bytes.data(), bytes.size())) {
        if (written)
            *written = 0;
        return fail(error);
    }
    return write(bytes.data(), toWrite, written);
}

bool Handle::queryOption(std::uint32_t, void*, std::uint32_t*)
{
    return fail(kInvalidOption);
}

bool Handle::setOption(std::uint32_t, const void*, std::uint32_t)
{
    return fail(kInvalidOption);
}

bool Handle::close()
{
    return true;
}

} // namespace Skiffline::inet
