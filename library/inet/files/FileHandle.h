// The handle of one remote file being read or written on a file-transfer connection. The
// connection is busy while it is open.
#pragma once

#include "../Handle.h"
#include "../Transfer.h"

#include <memory>

namespace Skiffline::inet {

class FileConnectionHandle;

class FileHandle final : public Handle {
public:
    FileHandle(std::shared_ptr<FileConnectionHandle> connection,
               std::unique_ptr<Transfer> transfer, bool upload);
    ~FileHandle() override;

    // Download: the next bytes; *read 0 with true at the complete end, false with the last
    // error when the transfer failed or ended short of the size the server announced.
    bool read(void* buffer, std::uint32_t toRead, std::uint32_t* read) override;
    // Upload: queues the bytes for the server; false with the last error when it failed.
    bool write(const void* buffer, std::uint32_t toWrite, std::uint32_t* written) override;
    // Upload: queues the next bytes of the open file fd, read as they go out.
    bool writeFrom(int fd, std::uint32_t toWrite, std::uint32_t* written) override;
    // The time-out options of the connection.
    bool queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength) override;
    bool setOption(std::uint32_t option, const void* buffer, std::uint32_t bufferLength) override;
    // Ends the transfer and reads the server's final reply: an upload is completed, a
    // download not read to its end is cut off. False with the last error when the server
    // reported the transfer as failed.
    bool close() override;

private:
    bool end();
    // The checks of an upload around queue, which hands toWrite bytes to the transfer.
    template <class Queue>
    bool store(std::uint32_t toWrite, std::uint32_t* written, Queue queue);

    std::shared_ptr<FileConnectionHandle> m_connection;
    std::unique_ptr<Transfer> m_transfer;
    bool m_upload;
};

} // namespace Skiffline::inet
