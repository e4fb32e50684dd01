/*
 * Moves the bytes of one open remote file between a caller and its Transfer, keeping the
 * connection busy from construction until the transfer is closed. Reads and writes are refused on
 * a handle opened for the other direction or already closed. Closing and destruction both pass
 * through end, which gives the transfer back to the session and frees the connection.
 */
#include "FileHandle.h"

#include "../ErrorCodes.h"
#include "../LastError.h"
#include "FileSession.h"
#include "FileConnectionHandle.h"

namespace Skiffline::inet {

FileHandle::FileHandle(std::shared_ptr<FileConnectionHandle> connection,
                       std::unique_ptr<Transfer> transfer, bool upload)
    : Handle(HandleKind::File), m_connection(std::move(connection)),
      m_transfer(std::move(transfer)), m_upload(upload)
{
    m_connection->transferBegan();
}

FileHandle::~FileHandle()
{
    // A handle dropped without close skips endBody, so an unfinished upload is cut off here, not
    // completed.
    if (m_transfer)
        end();
}

bool FileHandle::end()
{
    // The move leaves m_transfer null, which is how read, store, close and the destructor know the
    // handle is closed. The connection is freed only after closeFile returns, and even when it
    // failed.
    const bool ended = m_connection->session().closeFile(std::move(m_transfer)).report();
    m_connection->transferEnded();
    return ended;
}

bool FileHandle::read(void* buffer, std::uint32_t toRead, std::uint32_t* read)
{
    *read = 0;
    if (m_upload)
        return fail(kIncorrectHandleType);
    if (!m_transfer)
        return fail(kIncorrectHandleState);
    *read = static_cast<std::uint32_t>(m_transfer->read(static_cast<char*>(buffer), toRead));
    // A read that got some bytes succeeds even if the transfer has failed by then; the error comes
    // with the read that gets none.
    if (*read == 0 && toRead > 0 && m_transfer->error())
        return m_connection->session().outcomeOf(*m_transfer).report();
    return true;
}

bool FileHandle::write(const void* buffer, std::uint32_t toWrite, std::uint32_t* written)
{
    return store(toWrite, written, [&](Transfer& transfer) {
        return transfer.push(static_cast<const char*>(buffer), toWrite);
    });
}

bool FileHandle::writeFrom(int fd, std::uint32_t toWrite, std::uint32_t* written)
{
    return store(toWrite, written,
                 [&](Transfer& transfer) { return transfer.pushFrom(fd, toWrite); });
}

template <class Queue>
bool FileHandle::store(std::uint32_t toWrite, std::uint32_t* written, Queue queue)
{
    *written = 0;
    if (!m_upload)
        return fail(kIncorrectHandleType);
    if (!m_transfer)
        return fail(kIncorrectHandleState);
    if (!queue(*m_transfer))
        return m_connection->session().outcomeOf(*m_transfer).report();
    *written = toWrite;
    return true;
}

bool FileHandle::queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength)
{
    return m_connection->queryOption(option, buffer, bufferLength);
}

bool FileHandle::setOption(std::uint32_t option, const void* buffer,
                           std::uint32_t bufferLength)
{
    return m_connection->setOption(option, buffer, bufferLength);
}

bool FileHandle::close()
{
    if (!m_transfer)
        return true;
    // The body's end is declared before the transfer is run out, since until then more bytes could
    // still follow. A download needs neither step.
    if (m_upload) {
        m_transfer->endBody();
        m_transfer->runToEnd();
    }
    return end();
}

} // namespace Skiffline::inet
