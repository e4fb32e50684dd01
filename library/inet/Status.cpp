#include "Status.h"

#include "ErrorCodes.h"
#include "LastError.h"

namespace Skiffline::inet {

Status Status::refused(std::uint32_t replyCode, std::string replyText)
{
    return Status(kExtendedError, ServerReply{replyCode, std::move(replyText)});
}

bool Status::report() const
{
    if (ok())
        return true;
    if (m_reply)
        setLastResponse(m_reply->code, m_reply->text);
    return fail(m_code);
}

} // namespace Skiffline::inet
