// The listing of the current remote directory into Folders and Files.
#include "FtpTestSupport.h"

#include <Skiffline/Constants.h>

#include <set>

using namespace SkifflineTest;
using Skiffline::FTP;

namespace {

// Gathers the paths into a set, so a test can compare them whatever order the server listed them
// in. Some servers list "." and "..", which come through here too; callers that want an exact set
// erase them first.
std::set<std::string> folderNames(const Skiffline::Folders& folders)
{
    std::set<std::string> names;
    for (const auto& folder : folders)
        names.insert(folder->Path());
    return names;
}

TEST(FTPListingClasses, AttributesStringHasOneLetterPerKnownBitInItsOrder)
{
    // The letters come in the fixed order R H S D A N T C, from the lowest bit up: 2048 + 32 + 1
    // sets C, A and R and reads "RAC". With -1 every bit is set, so the eight letters appear once
    // and the bits without a letter add nothing.
    const struct {
        std::int32_t attributes;
        const char* letters;
    } cases[] = {
        {0, ""},
        {128, "N"},
        {2048 + 32 + 1, "RAC"},
        {1 + 2 + 4 + 16 + 32 + 128 + 256 + 2048, "RHSDANTC"},
        {8 + 64 + 512 + 1024 + 4096, ""}, // bits without a letter
        {-1, "RHSDANTC"},
    };
    for (const auto& c : cases) {
        const Skiffline::File file("x", c.attributes, {}, {}, {}, 0);
        EXPECT_EQ(file.AttributesString(), c.letters) << c.attributes;
    }
}

// Before any listing the two lists already exist, and asking again gives the same objects, so a
// client may take them early. Item(1) on an empty list raises error 9 rather than returning
// nothing.
TEST(FTPListingClasses, ListsOfANewObjectAreEmptyAndKept)
{
    FTP ftp;
    const auto files = ftp.Files();
    const auto folders = ftp.Folders();
    EXPECT_EQ(files->Count(), 0);
    EXPECT_EQ(folders->Count(), 0);
    EXPECT_EQ(ftp.Files(), files);
    EXPECT_EQ(ftp.Folders(), folders);
    EXPECT_EQ(raisedBy([&] { files->Item(1); }).Number(), 9);
}

class FTPListing : public testing::TestWithParam<FtpCase> {
protected:
    // Googletest builds the fixture anew for each test, so every test starts on its own connection
    // and a ChangeDirectory in one cannot affect the next.
    ConnectedFtp c{GetParam().server, GetParam().passive};
};

TEST_P(FTPListing, RootListingSplitsFoldersFromFilesWithTheirSizes)
{
    // The argument must have no effect: the names expected below are those of the root, the
    // current directory after log-in.
    c.ftp.EnumerateFolder("ignored/path");
    const auto folders = c.ftp.Folders();
    const auto files = c.ftp.Files();
    auto names = folderNames(*folders);
    // Erasing a name that is absent does nothing, so the same check serves servers that list the
    // dot entries and those that don't.
    names.erase(".");
    names.erase("..");
    EXPECT_EQ(names, (std::set<std::string>{"cases", "empty", "many", "scratch", "sub"}));

    const struct {
        const char* name;
        std::int32_t size;
    } expected[] = {{"ten000.bin", 10000}, {"eight.bin", 8192}, {"zero.bin", 0},
                    {"readonly.txt", 10}, {"name with spaces.txt", 19}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const auto file = files->Item(e.name);
        EXPECT_EQ(file->Name(), e.name);
        EXPECT_EQ(file->Size(), e.size);
        EXPECT_EQ(file->Attributes() & Skiffline::SKL_FILE_ATTRIBUTE_DIRECTORY, 0);
        EXPECT_FALSE(file->TimeLastWritten().ToText().empty());
    }
    // The five names were found above, so a count of 5 proves that nothing else, such as a folder,
    // slipped in among the files.
    EXPECT_EQ(files->Count(), 5);
}

TEST_P(FTPListing, ItemFindsByNameInAnyCaseAndByPosition)
{
    c.ftp.EnumerateFolder();
    const auto files = c.ftp.Files();
    EXPECT_EQ(files->Item("TEN000.BIN"), files->Item("ten000.bin"));
    EXPECT_EQ(c.ftp.Folders()->Item("SuB")->Path(), "sub");

    // Positions start at 1, and a whole number held as a double must select the same object as the
    // integer does.
    std::int32_t position = 1;
    for (const auto& file : *files) {
        EXPECT_EQ(files->Item(position), file);
        EXPECT_EQ(files->Item(static_cast<double>(position)), file);
        ++position;
    }
    // Indexes that match nothing: 0 and Count() + 1 lie just outside the range, and "ten000" shows
    // that a name must match whole, extension included.
    for (const Skiffline::Variant& index :
         {Skiffline::Variant(0), Skiffline::Variant(files->Count() + 1), Skiffline::Variant(-1),
          Skiffline::Variant("missing.bin"), Skiffline::Variant("ten000")}) {
        SCOPED_TRACE(index.ToText());
        const auto error = raisedBy([&] { files->Item(index); });
        EXPECT_EQ(error.Number(), 9);
    }
    EXPECT_EQ(raisedBy([&] { c.ftp.Folders()->Item("ten000.bin"); }).Number(), 9);
}

TEST_P(FTPListing, AnEmptyDirectoryEmptiesTheListsAClientHolds)
{
    c.ftp.EnumerateFolder();
    const auto files = c.ftp.Files();
    const auto folders = c.ftp.Folders();
    ASSERT_GT(files->Count(), 0);
    const auto someFile = files->Item(1);

    c.ftp.ChangeDirectory("empty");
    c.ftp.EnumerateFolder();
    if (GetParam().server.listsDots) {
        // "." and ".." are entries: the listing is not empty, and new lists hold it.
        EXPECT_NE(c.ftp.Folders(), folders);
        const std::set<std::string> dots{".", ".."};
        EXPECT_EQ(folderNames(*c.ftp.Folders()), dots);
        EXPECT_EQ(c.ftp.Files()->Count(), 0);
        EXPECT_EQ(files->Count(), 5); // the earlier lists stay as they were
        return;
    }
    EXPECT_EQ(c.ftp.Files(), files);
    EXPECT_EQ(c.ftp.Folders(), folders);
    EXPECT_EQ(files->Count(), 0);
    EXPECT_EQ(folderNames(*folders).count("sub"), 0u);
    EXPECT_FALSE(someFile->Name().empty()); // a File taken earlier stays as it was
}

TEST_P(FTPListing, AListingWithEntriesLeavesTheEarlierListsAlone)
{
    c.ftp.ChangeDirectory("sub/inner");
    c.ftp.EnumerateFolder();
    const auto innerFiles = c.ftp.Files();
    ASSERT_EQ(innerFiles->Count(), 1);

    c.ftp.ChangeDirectory("/");
    c.ftp.EnumerateFolder();
    EXPECT_NE(c.ftp.Files(), innerFiles);
    ASSERT_EQ(innerFiles->Count(), 1);
    EXPECT_EQ(innerFiles->Item(1)->Name(), "deep.txt");
}

TEST_P(FTPListing, FirstListingOfAnEmptyDirectoryGivesTwoEmptyLists)
{
    c.ftp.ChangeDirectory("empty");
    c.ftp.EnumerateFolder();
    EXPECT_EQ(c.ftp.Files()->Count(), 0);
    const std::set<std::string> dots =
        GetParam().server.listsDots ? std::set<std::string>{".", ".."} : std::set<std::string>{};
    EXPECT_EQ(folderNames(*c.ftp.Folders()), dots);
}

// No entry is skipped or altered: "." and ".." are folders of the listing exactly when the
// server reports them (proftpd and pure-ftpd over MLSD, as type=cdir and type=pdir), in every
// folder, the login directory too; a server that leaves them out (pyftpdlib's MLSD, vsftpd's
// LIST) gets none made up. A client that walks the tree skips them.
TEST_P(FTPListing, DotEntriesAreFoldersExactlyWhenTheServerReportsThem)
{
    const std::set<std::string> dots =
        GetParam().server.listsDots ? std::set<std::string>{".", ".."} : std::set<std::string>{};
    for (const std::string folder : {"sub", "sub/inner", ""}) {
        SCOPED_TRACE(folder);
        c.ftp.ChangeDirectory("/");
        if (!folder.empty())
            c.ftp.ChangeDirectory(folder);
        c.ftp.EnumerateFolder();
        std::set<std::string> named;
        for (const auto& entry : *c.ftp.Folders())
            if (entry->Path() == "." || entry->Path() == "..")
                named.insert(entry->Path());
        EXPECT_EQ(named, dots);
        for (const auto& file : *c.ftp.Files())
            EXPECT_TRUE(file->Name() != "." && file->Name() != "..") << file->Name();
    }
}

// Letter case is folded in any script, the way Unicode's simple case folding does it.
TEST_P(FTPListing, NamesDifferingOnlyInCaseEndTheListingWithADuplicateKeyError)
{
    c.ftp.RaiseInternetAPIErrors(false); // the collection's error is raised all the same
    const ScratchFolder scratch(c.ftp, GetParam().server);
    const struct {
        const char* folder; // the fixture's folder, or one made under the scratch folder
        const char* first;
        const char* second;
    } cases[] = {
        {"/cases", "Readme.txt", "README.TXT"},
        {"latin", "\u00DCber.txt", "\u00FCber.txt"},                // Über, über
        {"greek", "\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3",  // ΣΊΣΥΦΟΣ
         "\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2"},          // σίσυφος, final sigma
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.folder);
        std::string folder = t.folder;
        if (!folder.starts_with('/')) {
            std::filesystem::create_directory(scratch.local / folder);
            writeFile(scratch.local / folder / t.first, "one");
            writeFile(scratch.local / folder / t.second, "two");
            folder = "/" + scratch.relative + "/" + folder;
        }
        // The path below is relative to the root, and the previous case left the session inside
        // its own folder.
        c.ftp.ChangeDirectory("/");
        c.ftp.ChangeDirectory(folder.substr(1));
        const auto error = raisedBy([&] { c.ftp.EnumerateFolder(); });
        EXPECT_EQ(error.Number(), 457);
        // The entry listed first stays; the listing's connection is usable again.
        const auto files = c.ftp.Files();
        // Adding the second name raised 457, so one entry is left. Which of the two it is depends
        // on the server's order, hence the either-or check below.
        ASSERT_EQ(files->Count(), 1);
        const std::string first = files->Item(1)->Name();
        EXPECT_TRUE(first == t.first || first == t.second) << first;
        EXPECT_EQ(c.ftp.CurrentDirectory(), folder);
    }
}

// Item and Download's look-up of the listed size fold case alike: a name asked for in another
// case finds the listed entry, and the file, renamed on the server to the name asked for after
// the listing, downloads with factors of the listed size.
TEST_P(FTPListing, ItemAndTheDownloadsSizeFindAListedNameInAnyCaseOfAnyScript)
{
    const ScratchFolder scratch(c.ftp, GetParam().server);
    const LocalFolder local;
    const struct {
        const char* listed;
        const char* asked;
        bool found;
    } cases[] = {
        {"\u00FCber.bin", "\u00DCBER.BIN", true},                      // über, ÜBER
        {"\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2.bin",          // σίσυφος
         "\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3.BIN", true},   // ΣΊΣΥΦΟΣ
        {"\u043A\u043E\u0442.bin", "\u041A\u041E\u0422.bin", true},   // кот, КОТ
        {"stra\u00DFe.bin", "STRA\u1E9EE.BIN", true},                   // capital sharp s
        {"gro\u00DF.bin", "GROSS.BIN", false},                        // one letter stays one
    };
    for (const auto& t : cases)
        writeFile(scratch.local / t.listed, patternBytes(8192));
    c.ftp.EnumerateFolder();
    const auto files = c.ftp.Files();
    for (const auto& t : cases) {
        SCOPED_TRACE(t.asked);
        if (t.found)
            EXPECT_EQ(files->Item(t.asked)->Name(), t.listed);
        else
            EXPECT_EQ(raisedBy([&] { files->Item(t.asked); }).Number(), 9);
        if (!GetParam().server.unicodeNames)
            continue;

        std::filesystem::rename(scratch.local / t.listed, scratch.local / t.asked);
        c.progress.factors.clear();
        c.ftp.Download(Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY, t.asked, false,
                       local / "copy.bin");
        std::filesystem::remove(local / "copy.bin");
        const std::vector<float> factors = t.found ? std::vector<float>{50.0f, 100.0f}
                                                   : std::vector<float>(2, 0.0f);
        EXPECT_EQ(c.progress.factors, factors);
    }
}

TEST_P(FTPListing, TenThousandEntriesAreAllThereInTheServersOrder)
{
    c.ftp.ChangeDirectory("many");
    c.ftp.EnumerateFolder();
    const auto files = c.ftp.Files();
    ASSERT_EQ(files->Count(), 10000);
    char name[16];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(name, sizeof name, "F%05d.TXT", i);
        ASSERT_NO_THROW(files->Item(name)) << name;
    }
    // Walks the list by iterator and by position together, so the two orders must agree at every
    // entry.
    std::int32_t position = 1;
    for (const auto& file : *files)
        ASSERT_EQ(files->Item(position++), file);
}

// Size wraps at 2 GiB, keeping the low 32 bits as a signed number; Size64 is the whole size.
TEST_P(FTPListing, SizesOfTwoGibibytesAndMoreKeepTheirLow32BitsAndSize64TheWhole)
{
    const ScratchFolder scratch(c.ftp, GetParam().server);
    const struct {
        const char* name;
        std::uintmax_t size;
        std::int32_t shown;
    } cases[] = {{"three-gib.bin", 3ull << 30, -1073741824},
                 {"two-gib-and-five.bin", (2ull << 30) + 5, -2147483643},
                 {"four-gib-and-one.bin", (4ull << 30) + 1, 1}};
    for (const auto& e : cases) {
        // Sparse: nothing of it is stored on the disk.
        writeFile(scratch.local / e.name, {});
        std::filesystem::resize_file(scratch.local / e.name, e.size);
    }
    c.ftp.EnumerateFolder();
    for (const auto& e : cases) {
        EXPECT_EQ(c.ftp.Files()->Item(e.name)->Size(), e.shown) << e.name;
        EXPECT_EQ(c.ftp.Files()->Item(e.name)->Size64(), e.size) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPListing, kAllCases, caseName);

// Count raises error 6 once the number no longer fits a signed 16-bit integer, whose largest value
// is 32767. The exact boundary needs a server that adds no dot entries of its own.
TEST(FTPListingLimits, FoldersCountsUpTo32767AndOverflowsAbove)
{
    ConnectedFtp c(kPyftpdlib); // which lists neither "." nor ".."
    const ScratchFolder scratch(c.ftp, kPyftpdlib);
    char name[16];
    for (int i = 0; i < 32767; ++i) {
        std::snprintf(name, sizeof name, "d%05d", i);
        std::filesystem::create_directory(scratch.local / name);
    }
    c.ftp.EnumerateFolder();
    EXPECT_EQ(c.ftp.Folders()->Count(), 32767);

    std::filesystem::create_directory(scratch.local / "one-more");
    c.ftp.EnumerateFolder();
    const auto folders = c.ftp.Folders();
    EXPECT_EQ(raisedBy([&] { folders->Count(); }).Number(), 6);
    // The list itself is complete: iterating reaches all 32768 folders even though Count refuses
    // to give their number.
    EXPECT_EQ(std::distance(folders->begin(), folders->end()), 32768);
}

} // namespace
