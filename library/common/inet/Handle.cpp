#include "Handle.h"

#include "ErrorCodes.h"
#include "LastError.h"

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
