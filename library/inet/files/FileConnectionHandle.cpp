/*
 * Connects a file-transfer session to one server and lends it out for one exchange at a time.
 * Opening first settles whether a proxy rules the connection out, then copies the session handle's
 * time-outs, and last lets the SFTP or FTP session log in with them. Callers then fetch the
 * session through freeSession, which refuses while a file handle has marked the connection busy.
 */
#include "FileConnectionHandle.h"

#include "../AsciiText.h"
#include "../ErrorCodes.h"
#include "../InternetApi.h"
#include "../LastError.h"
#include "../Schemes.h"
#include "../SessionHandle.h"
#include "../ftp/FtpCommandSession.h"
#include "../sftp/SftpSession.h"


namespace Skiffline::inet {

namespace {

// Whether server is in a proxy bypass list: names (parted by kBypassSeparators), each the host
// itself, a domain (".example.org" or "example.org" for its hosts too), or "*".
bool bypassed(std::string_view server, std::string_view list)
{
    const std::string host = ascii::lower(server);
    std::size_t at = 0;
    while (at < list.size()) {
        // Without a further separator the search gives npos, which min turns into the list's
        // length; at then lands one past the end and the loop stops after this name.
        const auto end = std::min(list.find_first_of(kBypassSeparators, at), list.size());
        std::string entry = ascii::lower(list.substr(at, end - at));
        at = end + 1;
        if (entry.empty())
            continue;
        if (entry == "*" || entry == host)
            return true;
        // The dot makes the match fall on a label boundary: "example.org" becomes ".example.org",
        // which ends "ftp.example.org" (12 characters against 15, compared from position 3) but
        // not "badexample.org".
        if (entry.front() != '.')
            entry.insert(entry.begin(), '.');
        if (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0)
            return true;
    }
    return false;
}

} // namespace

std::shared_ptr<FileConnectionHandle> FileConnectionHandle::open(const SessionHandle& session,
                                                               const Scheme& scheme,
                                                               std::string_view server,
                                                               std::uint16_t port,
                                                               const char* userName,
                                                               const char* password, bool passive)
{
    if (!scheme.proxyMayCarry && session.accessType == 3 &&
        !(session.proxyBypass && bypassed(server, *session.proxyBypass))) {
        fail(kInvalidProxyRequest);
        return nullptr;
    }
    std::shared_ptr<FileConnectionHandle> connection(new FileConnectionHandle());
    // Must precede the open below: the session is handed this copy, not the session handle's own
    // time-outs.
    connection->m_timeouts = session.timeouts;
    Status opened;
    if (scheme.session == SessionKind::Sftp) {
        std::unique_ptr<SftpSession> sftp;
        opened = SftpSession::open(scheme, server, port, userName, password,
                                   connection->m_timeouts, session.cancelToken, session.prompts,
                                   sftp);
        connection->m_session = std::move(sftp);
    } else {
        std::unique_ptr<FtpCommandSession> ftp;
        opened = FtpCommandSession::open(scheme, server, port, userName, password, passive,
                                         connection->m_timeouts, session.cancelToken, ftp);
        connection->m_session = std::move(ftp);
    }
    // Returning here drops the connection, and with it whatever the failed open left in m_session.
    if (!opened.report())
        return nullptr;
    return connection;
}

FileSession* FileConnectionHandle::freeSession()
{
    if (m_busy) {
        fail(kTransferInProgress);
        return nullptr;
    }
    return m_session.get();
}

bool FileConnectionHandle::queryOption(std::uint32_t option, void* buffer,
                                      std::uint32_t* bufferLength)
{
    bool result = false;
    // The return value tells whether the option is known at all, and result how the query went, so
    // a known option that fails is not reported as an invalid one.
    if (m_timeouts.query(option, buffer, bufferLength, result))
        return result;
    return fail(kInvalidOption);
}

bool FileConnectionHandle::setOption(std::uint32_t option, const void* buffer,
                                    std::uint32_t bufferLength)
{
    bool result = false;
    if (m_timeouts.set(option, buffer, bufferLength, result))
        return result;
    return fail(kInvalidOption);
}

} // namespace Skiffline::inet
