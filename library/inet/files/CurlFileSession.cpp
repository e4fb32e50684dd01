#include "CurlFileSession.h"

#include "../CurlGlobal.h"
#include "../ErrorCodes.h"
#include "../body/BoundedText.h"
#include "ListingParser.h"

#include <ctime>
#include <sys/socket.h>

namespace Skiffline::inet {

namespace {

// libcurl's delivery size for a binary body: fewer callbacks per buffer filled (and, over
// SFTP, more reads under way at once).
constexpr long kReceiveChunk = 128 * 1024;

} // namespace

CurlFileSession::CurlFileSession(const TimeoutOptions& timeouts,
                                 std::shared_ptr<CancelToken> cancel)
    : m_timeouts(timeouts), m_cancel(std::move(cancel))
{
}

CurlFileSession::~CurlFileSession()
{
    // Between exchanges the easy handle is outside the driver, whose connection cache holds
    // the logged-in connection: the driver's clean-up ends it (FTP's QUIT, SSH's disconnect).
    if (m_easy)
        curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_quotes);
}

Status CurlFileSession::makeHandles()
{
    ensureCurlInitialized();
    m_easy = curl_easy_init();
    if (!m_driver.valid() || !m_easy)
        return Status::error(kInternalError);
    // The session's one logged-in connection is all the cache holds: a new one closes the old.
    m_driver.keepConnections(1);
    CURL* easy = m_easy;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // libcurl would not reuse a connection idle for two minutes and log in anew; an idle
    // connection is given up only when the server ends it.
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 365L * 24 * 3600);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlFileSession::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlFileSession::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    return {};
}

void CurlFileSession::setQuotes(const std::vector<std::string>& lines)
{
    curl_slist_free_all(m_quotes);
    m_quotes = nullptr;
    for (const auto& line : lines)
        m_quotes = curl_slist_append(m_quotes, line.c_str());
    curl_easy_setopt(m_easy, CURLOPT_QUOTE, m_quotes);
}

Transfer::Limits CurlFileSession::limits() const
{
    return {m_timeouts.connectTimeout(), m_timeouts.sendTimeout(), m_timeouts.receiveTimeout()};
}

std::unique_ptr<Transfer> CurlFileSession::startExchange(Exchange exchange, Text text)
{
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, exchange == Exchange::Upload ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, exchange == Exchange::Commands ? 1L : 0L);
    auto transfer = std::make_unique<Transfer>(m_driver, m_easy, limits(), m_cancel.get());
    if (exchange == Exchange::Upload)
        transfer->sendPushed(std::nullopt);
    else
        transfer->receiveBody(text == Text::ByLibcurl, kReceiveChunk);
    if (text == Text::Converted)
        transfer->convertLineEnds();
    m_active = transfer.get();
    if (transfer->start())
        transfer->drive([&] { return transfer->bodyStarted() || transfer->sendAsked(); });
    return transfer;
}

Status CurlFileSession::settleStart(std::unique_ptr<Transfer>& transfer)
{
    if (!transfer->done() || !transfer->error() || transfer->bodyStarted())
        return {};
    return closeFile(std::move(transfer));
}

Status CurlFileSession::runToEnd(std::unique_ptr<Transfer> exchange)
{
    exchange->runToEnd();
    return closeFile(std::move(exchange));
}

Status CurlFileSession::closeFile(std::unique_ptr<Transfer> transfer)
{
    transfer->finish();
    m_active = nullptr;
    if (transfer->done() && transfer->error())
        return outcomeOf(*transfer);
    return afterTransfer(*transfer);
}

Status CurlFileSession::outcomeOf(const Transfer& transfer) const
{
    return transfer.stopped() ? transfer.result() : libcurlOutcome(transfer);
}

Status CurlFileSession::readListing(std::unique_ptr<Transfer> transfer, std::string& text)
{
    BoundedText listing(text, kMaxListingLength, kMaxListingLines);
    transfer->receiveInto(listing);
    transfer->runToEnd();
    return closeFile(std::move(transfer));
}

Status CurlFileSession::readEntries(std::unique_ptr<Transfer> transfer, bool machineListing,
                                    ListedEntries& entries)
{
    std::string text;
    if (auto status = readListing(std::move(transfer), text); !status)
        return status;
    // Lines of which none is an entry are a listing in a form the parser does not know, not
    // an empty directory.
    std::size_t skipped = 0;
    entries = ListingParser(std::time(nullptr)).parseListed(text, machineListing, &skipped);
    if (entries.empty() && skipped > 0)
        return Status::error(kInvalidServerResponse);
    return {};
}

// --- libcurl's callbacks ------------------------------------------------------------------------

std::size_t CurlFileSession::onHeader(char* data, std::size_t size, std::size_t count,
                                      void* self)
{
    auto& session = *static_cast<CurlFileSession*>(self);
    const auto n = size * count;
    if (session.m_active)
        session.m_active->noteActivity(n);
    // Returning less than n makes libcurl end the exchange with an error.
    return session.headerLine(std::string_view(data, n)) ? n : 0;
}

curl_socket_t CurlFileSession::onOpenSocket(void* self, curlsocktype, curl_sockaddr* address)
{
    auto& session = *static_cast<CurlFileSession*>(self);
    if (!session.mayOpenSocket(*address))
        return CURL_SOCKET_BAD;
    const curl_socket_t socket =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD)
        session.socketOpened(socket);
    return socket;
}

} // namespace Skiffline::inet
