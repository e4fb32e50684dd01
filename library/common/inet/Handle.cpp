#include "Handle.h"

#include "ErrorCodes.h"
#include "LastError.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace Skiffline::inet {

Handle::~Handle() = default;

bool Handle::read(void*, std::uint32_t, std::uint32_t* read)
{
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
    std::vector<char> bytes(toWrite);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const auto n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (written)
                *written = 0;
            return fail(kReadFault);
        }
        if (n == 0) // the file ended early: the rest goes as zeros
            break;
        got += static_cast<std::size_t>(n);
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
