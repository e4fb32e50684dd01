/*
 * Tests LocalFile on real files in a temporary folder made anew for each test. Its operations
 * return false on failure and put a Windows-style system code in error. Written data is gathered
 * in blocks, so a disk failure may show up at a later write or as late as close(). For that reason
 * the tests check the result of close() and look at the file's contents after it.
 */
#include "LocalFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using Skiffline::LocalFile;
namespace fs = std::filesystem;

namespace {

class LocalFileTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so it needs a writable string, and pattern holds the
        // real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "skl-local-XXXXXX").string();
        // If this fails, GoogleTest skips the test body, so no test runs with an empty folder
        // path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
};

} // namespace

TEST_F(LocalFileTest, CreateEmptiesAnExistingFileAndWritesWhatItIsGiven)
{
    const auto path = (folder / "a.bin").string();
    // The temporary stream closes at the end of this statement, so the 12 old bytes are on disk
    // before create() runs.
    std::ofstream(path) << "old contents";
    LocalFile file;
    std::int32_t error = 0;
    ASSERT_TRUE(file.create(path, error));
    std::size_t written = 0;
    ASSERT_TRUE(file.write("new", 3, written, error));
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(file.close(error));
    // Without emptying, the file would still have 12 bytes. The size is read after the close
    // because written bytes may wait in memory until then.
    EXPECT_EQ(fs::file_size(path), 3u);
}

TEST_F(LocalFileTest, FailuresCarryTheSystemCodes)
{
    using namespace std::string_literals;
    std::ofstream((folder / "a").string()) << "keep";
    // The codes tell the cases apart: 3 when a folder on the way is missing, 2 when the file
    // itself is, 5 for a folder opened as a file, 123 for a name with a NUL in it. Cut at the NUL,
    // the last two names would be the existing file "a", and create() would empty it.
    const struct {
        const char* name;
        std::string path;
        bool create;
        std::int32_t error;
    } cases[] = {
        {"missing folder", (folder / "none" / "x").string(), true, 3},
        {"missing file", (folder / "none.txt").string(), false, 2},
        {"a folder", folder.string(), false, 5},
        {"NUL in a created name", (folder / "a").string() + "\0b"s, true, 123},
        {"NUL in a read name", (folder / "a").string() + "\0b"s, false, 123},
    };
    for (const auto& c : cases) {
        LocalFile file;
        std::int32_t error = 0;
        const bool ok = c.create ? file.create(c.path, error) : file.openForReading(c.path, error);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(file.isOpen()) << c.name;
    }
    // The file whose name stands before the NUL is untouched.
    EXPECT_EQ(fs::file_size(folder / "a"), 4u);
    // The part before the NUL does exist, so a check that stopped there would answer true.
    EXPECT_FALSE(LocalFile::exists((folder / "a").string() + "\0b"s));
    EXPECT_TRUE(LocalFile::exists((folder / "a").string()));
}

TEST_F(LocalFileTest, PiecesAcrossBlocksArriveWholeAndInOrder)
{
    // 4,096-byte pieces and an odd tail: the blocks gathered fill up, are written out, and the
    // close writes out the last part.
    const auto path = (folder / "blocks.bin").string();
    const std::size_t size = 2 * LocalFile::kWriteBehind + 4096 * 3 + 123;
    std::string data(size, '\0');
    // The i * 7 part repeats every 256 bytes; adding i / 251 makes pieces differ, so swapped ones
    // are noticed. Bytes 0 and 4096 would both be 0 without it, but are 0 and 16 with it.
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    LocalFile file;
    std::int32_t error = 0;
    ASSERT_TRUE(file.create(path, error));
    for (std::size_t at = 0; at < size; at += 4096) {
        const std::size_t piece = std::min<std::size_t>(4096, size - at);
        std::size_t written = 0;
        ASSERT_TRUE(file.write(data.data() + at, piece, written, error));
        EXPECT_EQ(written, piece);
    }
    ASSERT_TRUE(file.close(error));
    std::ifstream in(path, std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compared with EXPECT_TRUE so that a mismatch prints the two sizes and not the whole
    // contents.
    EXPECT_TRUE(back == data) << "read back " << back.size() << " of " << size << " bytes";
}

TEST_F(LocalFileTest, AFullDiskIsError112AndTheFileIsClosed)
{
    // This Linux device opens normally but fails every write as if the disk were full.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // Less than a block fails when the close writes it out; more fails at the write that
    // writes out the full block. Either way the close reports 112 and closes the file.
    const struct {
        const char* name;
        std::size_t size;
        bool writeFails;
    } cases[] = {
        {"one byte", 1, false},
        {"a block and a byte", LocalFile::kWriteBehind + 1, true},
    };
    for (const auto& c : cases) {
        LocalFile file;
        std::int32_t error = 0;
        ASSERT_TRUE(file.create("/dev/full", error)) << c.name;
        const std::string data(c.size, 'x');
        std::size_t written = 0;
        EXPECT_EQ(file.write(data.data(), data.size(), written, error), !c.writeFails) << c.name;
        if (c.writeFails)
            EXPECT_EQ(error, 112) << c.name;
        // Cleared so that the 112 checked below must come from the close and not from the earlier
        // write.
        error = 0;
        EXPECT_FALSE(file.close(error)) << c.name;
        EXPECT_EQ(error, 112) << c.name;
        EXPECT_FALSE(file.isOpen()) << c.name;
    }
}
