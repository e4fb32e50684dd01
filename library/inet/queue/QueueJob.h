// One transfer of the queue, on the queue's driver: what the owner asked for, and while a try
// runs, that try's easy handle, local file, sink or source and Transfer. A job that waits
// holds only what it was asked (no handle, no open file), so a long queue stays small. Each
// try after the first goes on from what arrived: HTTP by a range (checked by If-Range against
// the first answer's validator; a whole answer starts the file again), FTP by REST, SFTP from
// an offset, an upload after the bytes the server holds.
//
// Threads: the queue's driver thread only.
#pragma once

#include "../CancelToken.h"
#include "../Status.h"
#include "../Transfer.h"
#include "QueueTypes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Skiffline::inet {

class Driver;
class FtpsSessionTable;

class QueueJob {
public:
    QueueJob(std::uint64_t id, JobSpec spec);
    ~QueueJob();
    QueueJob(const QueueJob&) = delete;
    QueueJob& operator=(const QueueJob&) = delete;

    std::uint64_t id() const noexcept { return m_id; }
    bool upload() const noexcept { return m_spec.upload; }
    // Reads the URL, before the first try; a failure ends the job before any try.
    Status check();
    bool checked() const noexcept { return m_known != nullptr; }
    // The server the per-host limit counts, "scheme://host:port"; only once checked().
    const std::string& server() const noexcept { return m_known->server; }
    // The tries made so far.
    int tries() const noexcept { return m_tries; }

    // Starts a try on driver (whose FTPS sessions tls keeps): opens the local file, makes and starts the exchange. A failure
    // (a local file that cannot be opened, or one that exists without Overwrite) ends the job.
    Status begin(Driver& driver, FtpsSessionTable& tls, Transfer::Limits limits);
    bool running() const noexcept { return m_try != nullptr; }
    // The try's exchange; only while running().
    Transfer& transfer() noexcept;
    // Asks the running try to stop; it ends with 12017 at the next tick.
    void cancel() noexcept;

    struct Outcome {
        Status status;
        bool retry = false;           // the network broke it: try again, going on
        bool ask = false;             // question() has what to ask; the answer decides
    };
    // The try's exchange has ended: the local file closed, the handle released (its
    // connection kept by the driver), and what the end means.
    Outcome end();
    // Drops the try where it stands (the queue ends).
    void drop() noexcept;

    std::uint64_t bytesDone() const noexcept;
    // The whole size, when known; else -1.
    std::int64_t total() const noexcept;

    // What end() found to ask: an unknown SSH key, or credentials for a challenge (asked a
    // few times at most).
    const std::optional<Question>& question() const noexcept { return m_known->question; }
    // The user's yes: a trusted key is recorded, credentials are taken, and the next try uses
    // them (the try that met the question is not counted).
    void answered(const Answer& answer);

private:
    struct Try;
    enum class Kind : std::uint8_t { Http, Ftp, Sftp };

    Status openLocal(std::uint64_t& offset, std::uint64_t& size);
    void setUpHttp(Try& t, std::uint64_t offset);
    void setUpFtp(Try& t, std::uint64_t offset, FtpsSessionTable& tls);
    void setUpSftp(Try& t, std::uint64_t offset);
    Outcome outcome(Try& t);
    bool shortBody(Try& t) const;

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    // Refuses an active data connection that another host than the server's made.
    static int onSocketOption(void* easy, curl_socket_t socket, curlsocktype purpose);
    void headerLine(std::string_view line);
    static int onHostKey(CURL*, const struct curl_khkey*, const struct curl_khkey* found,
                         curl_khmatch match, void* self);
    int checkHostKey(const struct curl_khkey* found);

    // What a job knows once it is about to start, kept across its tries (a job that waits
    // has none of it).
    struct Known {
        std::string curlUrl; // the URL as libcurl takes it (ftpes:// as ftp://)
        std::string host;
        std::uint16_t port = 0;
        std::string server;
        std::string validator;  // the first answer's ETag, else its Last-Modified
        std::string trustedKey; // an SSH key the user trusted (its blob)
        std::optional<Question> question;
        int credentialsAsked = 0;
        std::string proxyUserName; // a proxy's credentials, as the user gave them
        std::string proxyPassword;
        CancelToken token;
    };

    std::uint64_t m_id;
    JobSpec m_spec;
    Kind m_kind = Kind::Http;
    bool m_tls = false;
    bool m_implicitTls = false;
    int m_tries = 0;
    std::uint64_t m_bytesDone = 0; // at the last try's end
    std::int64_t m_total = -1;
    std::unique_ptr<Known> m_known;
    std::unique_ptr<Try> m_try;
};

} // namespace Skiffline::inet
