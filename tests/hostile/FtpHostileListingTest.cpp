// Hostile listings, through the FTP class: names that would walk out of the listed folder
// are left out of Files and Folders, a listing of 100,000 entries is listed whole, one of
// more lines than the layer takes is refused before it is held in memory, and one of lines
// the layer cannot read is refused and leaves the lists the client holds as they were.
#include "../support/PeakMemory.h"

#include "../support/RaisedError.h"
#include "../support/TestEnv.h"

#include <Skiffline/FTP.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkifflineTest;

namespace {

struct HostileListing {
    const char* fault;                // the user name that picks the server's listing
    std::int32_t error;               // the error EnumerateFolder raises; 0: none
    std::int32_t fileCount;
    std::vector<std::string> files;   // the first files, in the server's order
    std::string lastFile;             // the last file, when there are files
    std::vector<std::string> folders; // all the folders, in the server's order
    // A folder listed first, the login folder then; the lists are of that folder when the
    // listing of the login folder fails. nullptr: the login folder only.
    const char* listedFirst = nullptr;
};

void PrintTo(const HostileListing& c, std::ostream* out) { *out << c.fault; }

// The names of the first files of the listing.
std::vector<std::string> names(Skiffline::FTP& ftp, std::size_t first)
{
    std::vector<std::string> out;
    for (const auto& file : *ftp.Files()) {
        if (out.size() == first)
            break;
        out.push_back(file->Name());
    }
    return out;
}

std::vector<std::string> folderPaths(Skiffline::FTP& ftp)
{
    std::vector<std::string> out;
    for (const auto& folder : *ftp.Folders())
        out.push_back(folder->Path());
    return out;
}

class FtpHostileListing : public testing::TestWithParam<HostileListing> {};

TEST_P(FtpHostileListing, GivesOnlyNamesOfThatFolderWithinTheBounds)
{
    const auto& c = GetParam();
    const long before = peakResidentKiB();
    Skiffline::FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    ftp.Connect("127.0.0.1:" + std::to_string(envPort("SKIFFLINE_FTP_ENV", "pyftpdlib_bad_port")),
                true, std::string(c.fault), std::string("x"));
    std::shared_ptr<Skiffline::Files> heldFiles;
    std::shared_ptr<Skiffline::Folders> heldFolders;
    if (c.listedFirst) {
        ftp.ChangeDirectory(c.listedFirst);
        ftp.EnumerateFolder();
        heldFiles = ftp.Files();
        heldFolders = ftp.Folders();
        ftp.ChangeDirectory("/");
    }
    if (c.error) {
        EXPECT_EQ(raisedBy([&] { ftp.EnumerateFolder(); }).Number(), c.error);
    } else {
        ftp.EnumerateFolder();
    }
    const auto files = ftp.Files();
    ASSERT_EQ(files->Count(), c.fileCount) << testing::PrintToString(names(ftp, 5));
    EXPECT_EQ(names(ftp, c.files.size()), c.files);
    if (c.fileCount > 0)
        EXPECT_EQ(files->Item(c.fileCount)->Name(), c.lastFile);
    EXPECT_EQ(folderPaths(ftp), c.folders);
    if (c.listedFirst) {
        EXPECT_EQ(ftp.Files(), heldFiles);
        EXPECT_EQ(ftp.Folders(), heldFolders);
    }
    // An entry takes about 300 bytes however short its line: 100,000 of them take some 70 MiB
    // with the FTP class's objects (three times that under the address sanitizer), while the
    // 60 MiB flood of 27-byte lines, were it parsed, would take well over a gigabyte.
    const long growth = peakResidentKiB() - before;
    EXPECT_LT(growth, 512 * 1024) << "peak resident set grew by " << growth << " KiB";
    ftp.InternetStop();
}

const HostileListing kHostileListings[] = {
    // A name with NUL or "/" (also "../") cannot name an entry of this folder: it is left out.
    // LF ends a listing line, and so does a lone CR (the engine reads listings as text and
    // turns it into one), so "cr\rname.txt" and "evil.txt\n<line of ../../up.txt>" are two
    // lines each, read one by one under the same rules: "cr" and "evil.txt" stay. "." and
    // ".." as files are no files; as folders they are the folder itself and its parent.
    {"badnames", 0, 3, {"good.txt", "cr", "evil.txt"}, "evil.txt", {"folder", ".", ".."}},
    {"list100k", 0, 100000, {"f000000", "f000001"}, "f099999", {}},
    // 2.3 million lines of 27 bytes: more lines than a listing may have.
    {"tinyflood", 12152, 0, {}, "", {}},
    // The ISO dates of GNU ls, to the minute and to the nanosecond with a zone.
    {"longiso", 0, 1, {"data.bin"}, "data.bin", {"folder"}},
    // Lines of which none can be read are no empty folder: the lists of "folder" stay.
    {"unreadable", 12152, 1, {"data.bin"}, "data.bin", {"folder"}, "folder"},
};

INSTANTIATE_TEST_SUITE_P(Listings, FtpHostileListing, testing::ValuesIn(kHostileListings),
                         [](const auto& info) { return std::string(info.param.fault); });

} // namespace
