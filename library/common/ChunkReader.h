// Reads a local file for an upload in blocks of kBlock bytes straight from the file, and hands
// it out in chunks that point into the block: one system call per block and no copy per chunk.
#pragma once

#include "LocalFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Skiffline {

class ChunkReader {
public:
    static constexpr std::size_t kBlock = LocalFile::kReadAhead;

    explicit ChunkReader(LocalFile& file) : m_file(file) {}

    // The next size bytes of the file (size at most kBlock), valid until the next call; past
    // the end of a file that ended early they are zeros. False with the system code when the
    // file cannot be read.
    bool next(std::size_t size, const char*& data, std::int32_t& error);

private:
    LocalFile& m_file;
    std::unique_ptr<char[]> m_block = std::make_unique_for_overwrite<char[]>(kBlock);
    std::size_t m_start = 0; // the first byte not handed out
    std::size_t m_end = 0;
};

} // namespace Skiffline
