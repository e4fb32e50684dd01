#include "LocalFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using Skiffline::LocalFile;
namespace fs = std::filesystem;

namespace {

class LocalFileTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "skl-local-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
};

} // namespace

TEST_F(LocalFileTest, CreateEmptiesAnExistingFileAndWritesWhatItIsGiven)
{
    const auto path = (folder / "a.bin").string();
    std::ofstream(path) << "old contents";
    LocalFile file;
    std::int32_t error = 0;
    ASSERT_TRUE(file.create(path, error));
    std::size_t written = 0;
    ASSERT_TRUE(file.write("new", 3, written, error));
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(file.close(error));
    EXPECT_EQ(fs::file_size(path), 3u);
}

TEST_F(LocalFileTest, FailuresCarryTheSystemCodes)
{
    using namespace std::string_literals;
    std::ofstream((folder / "a").string()) << "keep";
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
    EXPECT_FALSE(LocalFile::exists((folder / "a").string() + "\0b"s));
    EXPECT_TRUE(LocalFile::exists((folder / "a").string()));
}

TEST_F(LocalFileTest, AFullDiskIsError112)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    LocalFile file;
    std::int32_t error = 0;
    ASSERT_TRUE(file.create("/dev/full", error));
    std::size_t written = 0;
    EXPECT_FALSE(file.write("x", 1, written, error));
    EXPECT_EQ(error, 112);
}
