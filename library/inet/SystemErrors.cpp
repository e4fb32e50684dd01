#include "SystemErrors.h"

#include "ErrorCodes.h"

#include <cerrno>

namespace Skiffline::inet {

std::int32_t systemErrorFromErrno(int error, bool creating) noexcept
{
    switch (error) {
    case ENOENT:
        return creating ? 3 : 2;
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENOMEM:
        return kNotEnoughMemory;
    case EROFS:
        return 19;
    case EBUSY:
    case ETXTBSY:
        return 32;
    case EEXIST:
        return 80;
    case EINVAL:
        return kInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 112;
    case ENAMETOOLONG:
        return 206;
    case EIO:
    default:
        return 1117;
    }
}

} // namespace Skiffline::inet
