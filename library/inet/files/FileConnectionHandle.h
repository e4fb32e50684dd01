// The handle of a file-transfer connection: a session (FTP's commands in the clear or over TLS,
// or SFTP) with the time-outs every exchange on it uses. Only one exchange runs at a time:
// while a file handle's transfer runs, the other calls fail with 12110.
#pragma once

#include "../Handle.h"
#include "../TimeoutOptions.h"
#include "FileSession.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Skiffline::inet {

class SessionHandle;
struct Scheme;

class FileConnectionHandle final : public Handle {
public:
    // Connects and logs in through the session its scheme makes (FtpCommandSession, or
    // SftpSession); passive: FTP's data connections by EPSV or PASV. Null with the last error;
    // 12033 when the session names a proxy that the server is not bypassed from and the scheme
    // may not go through one.
    static std::shared_ptr<FileConnectionHandle> open(const SessionHandle& session,
                                                     const Scheme& scheme,
                                                     std::string_view server, std::uint16_t port,
                                                     const char* userName, const char* password,
                                                     bool passive);

    // The session, for an exchange; null with 12110 while a transfer runs.
    FileSession* freeSession();
    // The session that runs a file handle's transfer; busy() holds until transferEnded().
    FileSession& session() noexcept { return *m_session; }
    void transferBegan() noexcept { m_busy = true; }
    void transferEnded() noexcept { m_busy = false; }
    bool busy() const noexcept { return m_busy; }

    bool queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength) override;
    bool setOption(std::uint32_t option, const void* buffer, std::uint32_t bufferLength) override;

private:
    FileConnectionHandle() : Handle(HandleKind::FileConnection) {}

    // Options 2, 5 and 6, the session's at the start; also settable on a file handle.
    TimeoutOptions m_timeouts;
    std::unique_ptr<FileSession> m_session;
    bool m_busy = false;
};

} // namespace Skiffline::inet
