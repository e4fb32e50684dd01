// The TLS sessions of the FTPS control connections of one Driver, by libcurl's connection id:
// each data connection resumes the session of the control connection it belongs to, as servers
// that insist on it require, whichever transfer made that control connection (the queue's
// many, or an FTP session's one and the ones that replace it). libcurl sets up a TLS context
// for each connection; the first for a connection id is its control connection's, the later
// ones its data connections'.
// The connections keep to TLS 1.2, whose one session serves any number of resumptions.
//
// Threads: the driver's thread; the table outlives the driver's connections.
#pragma once

#include <curl/curl.h>

#include <openssl/ssl.h>

#include <cstddef>
#include <deque>
#include <unordered_map>

namespace Skiffline::inet {

class FtpsSessionTable {
public:
    FtpsSessionTable() = default;
    ~FtpsSessionTable();
    FtpsSessionTable(const FtpsSessionTable&) = delete;
    FtpsSessionTable& operator=(const FtpsSessionTable&) = delete;

    // Sets on easy the TLS versions and the callback that sees each connection's TLS set-up.
    void install(CURL* easy);

private:
    // Sessions of this many control connections are kept, the oldest dropped first.
    static constexpr std::size_t kKept = 256;

    static CURLcode onContext(CURL* easy, void* context, void* self);
    static void onControlInfo(const SSL* ssl, int where, int result);
    static void onDataInfo(const SSL* ssl, int where, int result);
    void keep(curl_off_t connection, SSL_SESSION* session);

    std::unordered_map<curl_off_t, SSL_SESSION*> m_sessions;
    std::deque<curl_off_t> m_order; // the connections with a session, oldest first
};

} // namespace Skiffline::inet
