// Upload and Download: chunks, progress factors, the local file rules and the dialogs.
#include "FtpTestSupport.h"

#include "../support/ScriptedDialogBackend.h"

#include <Skiffline/Constants.h>
#include <Skiffline/DialogBackend.h>

#include <functional>
#include <optional>
#include <utility>

using namespace SkifflineTest;
using Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY;

namespace {

using Factors = std::vector<float>;

struct SizedTransfer {
    std::size_t size;
    Factors factors;
};

const SizedTransfer kSizedTransfers[] = {
    {10000, {40.96f, 81.92f, 100.0f}}, // 4096 + 4096 + 1808
    {8192, {50.0f, 100.0f}},           // whole chunks end with the event of the last one
    {0, {}},                           // an empty file is sent and no event fires
    {1, {100.0f}},
    // Each chunk is 3.125 %: every other factor is a half, which goes away from zero.
    {131072,
     {3.13f,  6.25f,  9.38f,  12.5f,  15.63f, 18.75f, 21.88f, 25.0f,
      28.13f, 31.25f, 34.38f, 37.5f,  40.63f, 43.75f, 46.88f, 50.0f,
      53.13f, 56.25f, 59.38f, 62.5f,  65.63f, 68.75f, 71.88f, 75.0f,
      78.13f, 81.25f, 84.38f, 87.5f,  90.63f, 93.75f, 96.88f, 100.0f}},
};

// Thrown by a listener to end a transfer from inside.
struct StopTransfer {};

class ThrowingListener : public Skiffline::FTPEvents {
public:
    Factors factors;
    void FileProgress(float Factor) override
    {
        factors.push_back(Factor);
        throw StopTransfer{};
    }
};

class FTPTransfer : public testing::TestWithParam<FtpCase> {
protected:
    void TearDown() override { Skiffline::SetThreadDialogBackend(nullptr); }

    ConnectedFtp c{GetParam().server, GetParam().passive};
    LocalFolder local;
};

TEST_P(FTPTransfer, UploadSendsTheWholeFileWithAFactorPerChunk)
{
    const ScratchFolder scratch(c.ftp, GetParam().server);
    for (const auto& t : kSizedTransfers) {
        SCOPED_TRACE(t.size);
        const std::string name = "up" + std::to_string(t.size) + ".bin";
        const std::string bytes = patternBytes(t.size);
        writeFile(local / name, bytes);
        c.progress.factors.clear();
        // Whether the server's copy may be replaced is not consulted.
        c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / name, name, false);
        EXPECT_EQ(c.progress.factors, t.factors);
        EXPECT_EQ(readFile(scratch.local / name), bytes);
    }
}

TEST_P(FTPTransfer, DownloadAfterAListingReportsFactorsFromTheListedSize)
{
    const struct {
        const char* name;
        Factors factors;
    } cases[] = {{"ten000.bin", kSizedTransfers[0].factors},
                 {"eight.bin", kSizedTransfers[1].factors},
                 {"zero.bin", {}}};
    c.ftp.EnumerateFolder();
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        c.progress.factors.clear();
        c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, t.name, false, local / t.name);
        EXPECT_EQ(c.progress.factors, t.factors);
    }
    EXPECT_EQ(readFile(local / "ten000.bin"), patternBytes(10000));
    EXPECT_EQ(readFile(local / "eight.bin"), patternBytes(8192));
    EXPECT_TRUE(std::filesystem::exists(local / "zero.bin"));
    EXPECT_EQ(std::filesystem::file_size(local / "zero.bin"), 0u);
}

TEST_P(FTPTransfer, DownloadOfAFileNoListingSizesReportsZero)
{
    // No listing yet, and then a name with a path: neither gives a size.
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin", false, local / "a");
    EXPECT_EQ(c.progress.factors, Factors(3, 0.0f));
    c.ftp.EnumerateFolder();
    c.progress.factors.clear();
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "/ten000.bin", false, local / "b");
    EXPECT_EQ(c.progress.factors, Factors(3, 0.0f));
    EXPECT_EQ(readFile(local / "b"), patternBytes(10000));
}

TEST_P(FTPTransfer, AnExistingLocalFileIsKeptUnlessOverwritingIsAsked)
{
    const std::string target = local / "exists.bin";
    writeFile(target, "keep me");
    c.ftp.RaiseInternetAPIErrors(false); // the rule holds whatever the switch says
    const auto error = raisedBy(
        [&] { c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin", false, target); });
    EXPECT_EQ(error.Number(), Skiffline::SKL_ERROR_FILE_ALREADY_EXISTS);
    EXPECT_EQ(error.Source(), "FTP::Download");
    EXPECT_EQ(error.Description(),
              "The file specified, '" + target +
                  "', already exists.\r\nEither delete the file before calling the 'Download' "
                  "method, or set the OverWriteIfPresent argument in the method call to True.");
    EXPECT_EQ(readFile(target), "keep me");

    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin", true, target);
    EXPECT_EQ(readFile(target), patternBytes(10000));

    // A symbolic link that leads nowhere is a file that exists, going on or not: nothing is
    // created through it.
    const std::string link = local / "dangling.bin";
    const std::string nowhere = local / "nowhere.bin";
    std::filesystem::create_symlink(nowhere, link);
    for (const bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "ResumeIfPresent" : "without ResumeIfPresent");
        const auto refused = raisedBy([&] {
            c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin", false, link, 0, {}, {},
                           {}, resume);
        });
        EXPECT_EQ(refused.Number(), Skiffline::SKL_ERROR_FILE_ALREADY_EXISTS);
        EXPECT_FALSE(std::filesystem::exists(nowhere));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
}

// A handler that starts another operation of the object while its Download runs: the call is
// refused with 12026, whatever the switch says, and the download goes on to the whole file; a
// handler that lets that error through ends the download with it. Only Cancel may be called.
TEST_P(FTPTransfer, AnOperationStartedFromAHandlerIsRefusedAndTheDownloadStaysWhole)
{
    const ScratchFolder scratch(c.ftp, GetParam().server);
    const std::string bytes = patternBytes(614400);
    writeFile(scratch.local / "big.bin", bytes);
    writeFile(local / "up.bin", "up");
    struct Reentering : Skiffline::FTPEvents {
        std::function<void()> call;
        std::vector<Skiffline::Error> refusals;
        bool letThrough = false;
        void FileProgress(float) override
        {
            if (!call)
                return;
            const auto once = std::exchange(call, nullptr);
            if (letThrough)
                once();
            else
                refusals.push_back(raisedBy(once));
        }
    } listener;
    c.ftp.SetEventSink(&listener);
    c.ftp.RaiseInternetAPIErrors(false);
    const std::string target = local / "got.bin";
    const std::pair<const char*, std::function<void()>> kCalls[] = {
        {"Download", [&] { c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", true, target); }},
        {"Upload", [&] { c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "up.bin", "up.bin"); }},
        {"ChangeDirectory", [&] { c.ftp.ChangeDirectory("/"); }},
        {"EnumerateFolder", [&] { c.ftp.EnumerateFolder(); }},
        {"Connect", [&] { c.ftp.Connect(GetParam().server.address(), true); }},
    };
    for (const auto& [name, call] : kCalls) {
        SCOPED_TRACE(name);
        listener.refusals.clear();
        listener.call = call;
        c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", true, target);
        EXPECT_TRUE(readFile(target) == bytes) << readFile(target).size() << " bytes";
        ASSERT_EQ(listener.refusals.size(), 1u);
        EXPECT_EQ(listener.refusals[0].Number(), 12026);
        EXPECT_EQ(listener.refusals[0].Source(), std::string("FTP -- ") + name);
        EXPECT_NE(listener.refusals[0].Description().find("Download is under way"),
                  std::string::npos)
            << listener.refusals[0].Description();
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.local / "up.bin"));

    listener.letThrough = true;
    listener.call = kCalls[0].second;
    const auto error = raisedBy(
        [&] { c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", true, target); });
    EXPECT_EQ(error.Number(), 12026);
    // The object goes on where it was.
    c.ftp.RaiseInternetAPIErrors(true);
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/" + scratch.relative);
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", true, target);
    EXPECT_TRUE(readFile(target) == bytes);
}

TEST_P(FTPTransfer, DialogsNameTheLocalFileAndACancelEndsQuietly)
{
    auto dialogs = std::make_shared<ScriptedDialogBackend>();
    Skiffline::SetThreadDialogBackend(dialogs);
    const std::string chosen = local / "chosen.bin";
    writeFile(chosen, "old"); // a name chosen in the dialog is not tested for existence
    dialogs->fileAnswers = {std::nullopt, chosen, std::nullopt};

    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin", false, {}, 0, "Save it");
    EXPECT_EQ(readFile(chosen), "old");
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin");
    EXPECT_EQ(readFile(chosen), patternBytes(10000));
    c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, {}, "scratch/never.bin");
    EXPECT_FALSE(std::filesystem::exists(GetParam().server.root() / "scratch" / "never.bin"));

    ASSERT_EQ(dialogs->fileRequests.size(), 3u);
    EXPECT_FALSE(dialogs->fileRequests[0].open);
    EXPECT_EQ(dialogs->fileRequests[0].title, "Save it");
    EXPECT_FALSE(dialogs->fileRequests[1].open);
    EXPECT_TRUE(dialogs->fileRequests[2].open);
    EXPECT_EQ(c.progress.factors.size(), 3u); // the one download that ran
    // Nothing of a transfer stays open: the connection goes on.
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/");
}

TEST_P(FTPTransfer, UploadOfAMissingLocalFileRaisesAndLeavesTheServersCopyAlone)
{
    const ScratchFolder scratch(c.ftp, GetParam().server);
    writeFile(scratch.local / "kept.bin", "server copy");
    c.ftp.RaiseInternetAPIErrors(false); // a local file's error is raised all the same
    const auto error = raisedBy([&] {
        c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "missing.bin", "kept.bin");
    });
    EXPECT_EQ(error.Number(), 2);
    EXPECT_EQ(error.Source(), "FTP -- Upload");
    EXPECT_EQ(readFile(scratch.local / "kept.bin"), "server copy");
}

TEST_P(FTPTransfer, AListenerThatThrowsEndsTheTransferAndClosesIt)
{
    ThrowingListener listener;
    c.ftp.SetEventSink(&listener);
    c.ftp.EnumerateFolder();
    EXPECT_THROW(
        c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin", false, local / "part"),
        StopTransfer);
    EXPECT_EQ(readFile(local / "part"), patternBytes(4096)); // flushed and closed
    EXPECT_EQ(c.ftp.CurrentDirectory(), "/");
    // The next transfer works.
    c.ftp.SetEventSink(nullptr);
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "eight.bin", false, local / "whole");
    EXPECT_EQ(readFile(local / "whole"), patternBytes(8192));
}

// Sizes past 32 bits: the factors come from the full size. A file of 4 GiB + 8 KiB would show
// 50 after its first chunk if only the low 32 bits of its size counted.
TEST_P(FTPTransfer, FactorsOfFilesOfFourGibibytesUseTheirFullSize)
{
    const ScratchFolder scratch(c.ftp, GetParam().server);
    const std::uintmax_t size = (4ull << 30) + 8192;
    writeFile(scratch.local / "huge.bin", {});
    std::filesystem::resize_file(scratch.local / "huge.bin", size); // sparse
    writeFile(local / "huge.bin", {});
    std::filesystem::resize_file(local / "huge.bin", size);
    ThrowingListener listener; // ends each transfer after its first chunk
    c.ftp.SetEventSink(&listener);

    c.ftp.EnumerateFolder();
    EXPECT_THROW(
        c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "huge.bin", false, local / "got.bin"),
        StopTransfer);
    EXPECT_THROW(
        c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "huge.bin", "sent.bin"),
        StopTransfer);
    EXPECT_EQ(listener.factors, Factors(2, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPTransfer, kAllCases, caseName);

// vsftpd stores and sends the bytes of the wire as they are in both types, so its disk shows
// what went: an ASCII transfer carries CR LF line ends on the wire and LF ones locally, a
// binary one the bytes unchanged.
TEST(FTPTransferTypes, AsciiTransfersCarryCrLfOnTheWire)
{
    using Skiffline::SKL_INTERNET_FLAG_TRANSFER_ASCII;
    ConnectedFtp c(kVsftpd);
    const ScratchFolder scratch(c.ftp, kVsftpd);
    LocalFolder local;
    writeFile(local / "lines.txt", "a\nb\n");
    c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_ASCII, local / "lines.txt", "ascii.txt");
    c.ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "lines.txt", "binary.txt");
    EXPECT_EQ(readFile(scratch.local / "ascii.txt"), "a\r\nb\r\n");
    EXPECT_EQ(readFile(scratch.local / "binary.txt"), "a\nb\n");

    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_ASCII, "ascii.txt", false, local / "ascii.txt");
    c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "ascii.txt", false, local / "binary.txt");
    EXPECT_EQ(readFile(local / "ascii.txt"), "a\nb\n");
    EXPECT_EQ(readFile(local / "binary.txt"), "a\r\nb\r\n");
}

// A large text in ASCII: its CR LF pairs fall across many deliveries of the data connection
// and many pauses of a transfer that outruns the client, and each becomes LF exactly once.
class FTPAsciiDownload : public testing::TestWithParam<FtpServer> {};

TEST_P(FTPAsciiDownload, ALargeCrLfTextArrivesExactlyInEveryRun)
{
    using Skiffline::SKL_INTERNET_FLAG_TRANSFER_ASCII;
    std::string wire;
    std::string expected;
    // Lines of 0 to 96 bytes, so that line ends fall on every offset of a block.
    for (std::uint32_t i = 0, seed = 12345; wire.size() < (24u << 20); ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::string line((seed >> 16) % 97, static_cast<char>('a' + i % 26));
        wire += line + "\r\n";
        expected += line + "\n";
    }
    ConnectedFtp c(GetParam());
    const ScratchFolder scratch(c.ftp, GetParam());
    // A server that turns its own line ends into the wire's has the text in that form.
    writeFile(scratch.local / "text.txt", GetParam().keepsWireText ? wire : expected);
    LocalFolder local;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        c.ftp.Download(SKL_INTERNET_FLAG_TRANSFER_ASCII, "text.txt", true, local / "text.txt");
        const std::string got = readFile(local / "text.txt");
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPAsciiDownload, kAsciiServers, serverName);

TEST(FTPTransferFaults, ATransferTheServerReportsAsFailedIsNotASuccess)
{
    const std::string address = "127.0.0.1:" + std::to_string(envPort(kFtpEnv, "pyftpdlib_bad_port"));
    LocalFolder local;
    writeFile(local / "up.bin", patternBytes(1000));
    const struct {
        const char* source;
        const char* user;
        std::int32_t number;
        std::function<void(Skiffline::FTP&)> call;
        // The bytes the local data.bin must hold afterwards; nullopt: there is none.
        std::optional<std::string> local;
    } transfers[] = {
        // Every byte arrives, and then the server replies 451.
        {"FTP -- Download", "failclose", Skiffline::SKL_ERROR_INTERNET_EXTENDED_ERROR,
         [&](Skiffline::FTP& f) {
             f.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "data.bin", true, local / "data.bin");
         },
         patternBytes(1000)},
        // 40 of the 100 bytes announced, and a 226.
        {"FTP -- Download", "short", Skiffline::SKL_ERROR_INTERNET_CONNECTION_RESET,
         [&](Skiffline::FTP& f) {
             f.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "data.bin", true, local / "data.bin");
         },
         patternBytes(40)},
        {"FTP -- Upload", "failclose", Skiffline::SKL_ERROR_INTERNET_EXTENDED_ERROR,
         [&](Skiffline::FTP& f) {
             f.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "up.bin", "up.bin");
         },
         std::nullopt},
    };
    for (const auto& transfer : transfers) {
        for (const bool raise : {true, false}) {
            SCOPED_TRACE(std::string(transfer.source) + " as " + transfer.user +
                         (raise ? " raised" : " quiet"));
            std::filesystem::remove(local / "data.bin");
            Skiffline::FTP ftp;
            ftp.RaiseInternetAPIErrors(true);
            ftp.Connect(address, true, std::string(transfer.user), std::string("x"));
            ftp.RaiseInternetAPIErrors(raise);
            if (raise) {
                const auto error = raisedBy([&] { transfer.call(ftp); });
                EXPECT_EQ(error.Source(), transfer.source);
                EXPECT_EQ(error.Number(), transfer.number);
            } else {
                transfer.call(ftp);
            }
            if (transfer.local) {
                ASSERT_TRUE(std::filesystem::exists(local / "data.bin"));
                EXPECT_EQ(readFile(local / "data.bin"), *transfer.local);
                EXPECT_FALSE(isOpenInProcess(local / "data.bin"));
            } else {
                EXPECT_FALSE(std::filesystem::exists(local / "data.bin"));
            }
            EXPECT_EQ(readFile(local / "up.bin"), patternBytes(1000));
            // The control connection goes on after the failed transfer.
            ftp.RaiseInternetAPIErrors(true);
            EXPECT_EQ(ftp.CurrentDirectory(), "/");
            ftp.InternetStop();
        }
    }
}

// The misbehaving server refuses EPSV and EPRT, and its PASV reply names 127.0.0.2, where
// nothing listens: in either mode, every data connection of the class goes to the control
// connection's peer, and the address of the reply is never used.
TEST(FTPTransferFaults, APasvReplyNamingAnotherHostIsIgnoredInBothModes)
{
    const std::string address = "127.0.0.1:" + std::to_string(envPort(kFtpEnv, "pyftpdlib_bad_port"));
    LocalFolder local;
    writeFile(local / "up.bin", patternBytes(5000));
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        Skiffline::FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        ftp.Connect(address, passive, std::string("pasvother"), std::string("x"));
        ftp.EnumerateFolder();
        EXPECT_EQ(ftp.Files()->Count(), 1);
        EXPECT_EQ(ftp.Folders()->Count(), 1);
        const auto target = local / (passive ? "passive.bin" : "active.bin");
        ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, "data.bin", false, target);
        EXPECT_EQ(readFile(target), patternBytes(1000));
        ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local / "up.bin", "up.bin");
        ftp.InternetStop();
    }
}

// A listing that fails quietly keeps the lists of the listing before: the same objects, with
// the same entries. Raised, it carries the listing's source and 12152.
TEST(FTPTransferFaults, AFailedListingKeepsTheListsItFound)
{
    const std::string address = "127.0.0.1:" + std::to_string(envPort(kFtpEnv, "pyftpdlib_bad_port"));
    for (const bool raise : {true, false}) {
        SCOPED_TRACE(raise ? "raised" : "quiet");
        Skiffline::FTP ftp;
        ftp.RaiseInternetAPIErrors(true);
        // This server's "/" lists lines in no form the client reads; any other folder lists
        // data.bin and folder.
        ftp.Connect(address, true, std::string("unreadable"), std::string("x"));
        ftp.ChangeDirectory("folder");
        ftp.EnumerateFolder();
        const auto files = ftp.Files();
        const auto folders = ftp.Folders();
        ASSERT_EQ(files->Count(), 1);
        ASSERT_EQ(folders->Count(), 1);
        ftp.ChangeDirectory("/");
        ftp.RaiseInternetAPIErrors(raise);
        if (raise) {
            const auto error = raisedBy([&] { ftp.EnumerateFolder(); });
            EXPECT_EQ(error.Source(), "FTP -- EnumerateFolder");
            EXPECT_EQ(error.Number(), Skiffline::SKL_ERROR_HTTP_INVALID_SERVER_RESPONSE);
        } else {
            ftp.EnumerateFolder();
        }
        EXPECT_EQ(ftp.Files(), files);
        EXPECT_EQ(ftp.Folders(), folders);
        EXPECT_EQ(files->Count(), 1);
        EXPECT_EQ(folders->Count(), 1);
        ftp.InternetStop();
    }
}

TEST(FTPDialogs, FileAndFolderDialogsAnswerWhatTheUserChose)
{
    auto dialogs = std::make_shared<ScriptedDialogBackend>();
    Skiffline::SetThreadDialogBackend(dialogs);
    dialogs->fileAnswers = {std::string("/tmp/picked.txt"), std::nullopt};
    dialogs->folderAnswers = {std::string("/tmp"), std::nullopt};
    Skiffline::FTP ftp;
    EXPECT_EQ(ftp.FileDialog("a.txt", "Pick", "Text|*.txt", "txt", "/tmp", true), "/tmp/picked.txt");
    EXPECT_EQ(ftp.FileDialog("", "", "", "", "", false), "");
    EXPECT_EQ(ftp.FolderDialog(0, "Where", "/tmp"), "/tmp");
    EXPECT_EQ(ftp.FolderDialog(0, "Where", "/tmp"), "");
    ASSERT_EQ(dialogs->fileRequests.size(), 2u);
    EXPECT_EQ(dialogs->fileRequests[0].fileName, "a.txt");
    EXPECT_TRUE(dialogs->fileRequests[0].open);
    EXPECT_FALSE(dialogs->fileRequests[1].open);
    ASSERT_EQ(dialogs->folderRequests.size(), 2u);
    EXPECT_EQ(dialogs->folderRequests[0].title, "Where");
    Skiffline::SetThreadDialogBackend(nullptr);
}

} // namespace
