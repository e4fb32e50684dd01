// The TLS session of an FTPS session's control connection, which every data connection made
// for it resumes, as servers that insist on it require (they refuse a data connection whose
// handshake is new, or resumes a session of another control connection). libcurl offers a
// data connection whatever its cache holds for the server, which after a new log-in can be a
// session of the control connection before, and holds a TLS 1.3 ticket for one use only: an
// upload reads no new ticket, and the third data connection has none left. So the session's
// connections keep to TLS 1.2, whose one session serves any number of resumptions, and each
// data connection is handed the session of the control connection it belongs to.
#pragma once

#include <curl/curl.h>

#include <openssl/ssl.h>

namespace Skiffline::inet {

class ControlTlsSession {
public:
    ControlTlsSession() = default;
    ~ControlTlsSession();
    ControlTlsSession(const ControlTlsSession&) = delete;
    ControlTlsSession& operator=(const ControlTlsSession&) = delete;

    // Sets on easy the TLS versions and the callback that sees each connection's TLS set-up.
    void install(CURL* easy);
    // A new control connection is being made: the session of its handshake replaces the one
    // kept, and no data connection resumes the old one.
    void controlConnecting() noexcept;

private:
    static CURLcode onContext(CURL* easy, void* context, void* self);
    // The control connection's handshake ended: its session, new or resumed, is kept.
    static void onControlInfo(const SSL* ssl, int where, int result);
    // A data connection's handshake begins: it offers the kept session.
    static void onDataInfo(const SSL* ssl, int where, int result);
    static ControlTlsSession* of(const SSL* ssl);

    SSL_SESSION* m_session = nullptr; // the control connection's, once its handshake ended
    bool m_controlPending = true;     // the next TLS set-up is that of a control connection
};

} // namespace Skiffline::inet
