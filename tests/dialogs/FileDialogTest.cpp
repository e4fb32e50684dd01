/*
 * Tests what fShowFileDialog hands to the dialog backend and what it returns. Its arguments are
 * the initial name, owner, title, filter, default extension, start folder, and whether to open or
 * save. A scripted backend records each request and gives out prepared answers, so no window
 * appears. Tests make their calls first, then check the number of requests before looking into
 * them.
 */
#include "ScriptedDialogTest.h"

#include "dialogs/DialogHelpers.h"
#include "ErrorReporting.h"

#include <Skiffline/Error.h>

#include <filesystem>

using namespace Skiffline;
using namespace std::string_literals;

using FileDialog = ScriptedDialogTest;

TEST_F(FileDialog, FilterReachesTheDialogNulSeparatedAndEndedByTwoNuls)
{
    // Each "|" becomes a NUL and two NULs close the list, so "Logs|*.log;*.txt" keeps its
    // semicolon. An empty filter becomes "All Files" with *.*. The s suffix keeps the NULs in the
    // expected texts.
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {"Text|*.txt|All|*.*", "Text\0*.txt\0All\0*.*\0\0"s},
        {"", "All Files\0*.*\0\0"s},
        {"Logs|*.log;*.txt", "Logs\0*.log;*.txt\0\0"s},
    };
    for (const auto& c : cases)
        fShowFileDialog("", 1, "", c.given, "", "/tmp", true);
    // Stops the test on a wrong count, so the loop below cannot index past the end.
    ASSERT_EQ(backend->fileRequests.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(backend->fileRequests[i].filter, cases[i].expected) << cases[i].given;
}

TEST_F(FileDialog, KindGivesFlagsAndDefaultTitle)
{
    // Opening and saving share the bits 0x0804; opening adds 0x1000 and saving adds 0x2000. A
    // given title replaces the default but does not change the flags.
    const struct {
        bool open;
        std::string title;
        std::string shown;
        std::uint32_t flags;
    } cases[] = {
        {true, "", "Open file", 0x1804},
        {false, "", "Save file as", 0x2804},
        {true, "Pick a log", "Pick a log", 0x1804},
        {false, "Keep as", "Keep as", 0x2804},
    };
    for (const auto& c : cases)
        fShowFileDialog("", 1, c.title, "", "", "/tmp", c.open);
    ASSERT_EQ(backend->fileRequests.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& request = backend->fileRequests[i];
        EXPECT_EQ(request.open, cases[i].open) << i;
        EXPECT_EQ(request.title, cases[i].shown) << i;
        EXPECT_EQ(request.flags, cases[i].flags) << i;
    }
}

TEST_F(FileDialog, OwnerIsTheForegroundWindowOnlyWhenNoneIsGiven)
{
    // Owner 0 means none given, so the first request gets window 77, while the second keeps its
    // own 12.
    backend->foreground = 77;
    fShowFileDialog("", 0, "", "", "", "/tmp", true);
    fShowFileDialog("", 12, "", "", "", "/tmp", false);
    ASSERT_EQ(backend->fileRequests.size(), 2u);
    EXPECT_EQ(backend->fileRequests[0].owner, 77);
    EXPECT_EQ(backend->fileRequests[1].owner, 12);
}

TEST_F(FileDialog, StartsInTheCurrentDirectoryWhenNoFolderIsGiven)
{
    fShowFileDialog("", 1, "", "", "", "", true);
    fShowFileDialog("", 1, "", "", "", "/var/tmp", true);
    ASSERT_EQ(backend->fileRequests.size(), 2u);
    EXPECT_EQ(backend->fileRequests[0].startFolder, std::filesystem::current_path().string());
    EXPECT_EQ(backend->fileRequests[1].startFolder, "/var/tmp");
}

TEST_F(FileDialog, DefaultExtensionOnlyWhenGiven)
{
    fShowFileDialog("", 1, "", "", "", "/tmp", false);
    fShowFileDialog("", 1, "", "", "txt", "/tmp", false);
    ASSERT_EQ(backend->fileRequests.size(), 2u);
    // An empty extension reaches the backend as no value at all, not as an empty string.
    EXPECT_FALSE(backend->fileRequests[0].defaultExtension.has_value());
    EXPECT_EQ(backend->fileRequests[1].defaultExtension, "txt");
}

TEST_F(FileDialog, InitialNameUpTo250CharactersOpensTheDialog)
{
    // 125 one-byte letters and 125 two-byte ones make 250 characters in 375 bytes. The name must
    // pass, because the limit counts characters and not bytes.
    const std::string accented = std::string(250 / 2, 'a') + [] {
        std::string s;
        for (int i = 0; i < 250 / 2; ++i)
            s += "\xC3\xA9"; // é: one character in two bytes
        return s;
    }();
    for (const auto& name : {std::string(250, 'n'), accented})
        fShowFileDialog(name, 1, "", "", "", "/tmp", false);
    ASSERT_EQ(backend->fileRequests.size(), 2u);
    EXPECT_EQ(backend->fileRequests[0].fileName, std::string(250, 'n'));
    EXPECT_EQ(backend->fileRequests[1].fileName, accented);
}

TEST_F(FileDialog, InitialNameOf251CharactersRaisesError5BeforeAnyDialog)
{
    try {
        // One character over the limit. The length is checked before the backend is called, so no
        // request is recorded.
        fShowFileDialog(std::string(251, 'n'), 1, "", "", "", "/tmp", true);
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), 5);
        EXPECT_EQ(e.Source(), "CDialog");
        EXPECT_EQ(e.Description(), runtimeErrorText(5));
        EXPECT_FALSE(e.Description().empty());
    }
    EXPECT_TRUE(backend->fileRequests.empty());
}

TEST_F(FileDialog, ReturnsTheChosenPathOrEmptyWhenCancelled)
{
    // Answers are used in order: the first call gets the path, and the second gets nullopt, a
    // cancelled dialog, which comes back as an empty string.
    backend->fileAnswers = {"/tmp/chosen.txt", std::nullopt};
    EXPECT_EQ(fShowFileDialog("start.txt", 1, "", "", "", "/tmp", false), "/tmp/chosen.txt");
    EXPECT_EQ(fShowFileDialog("start.txt", 1, "", "", "", "/tmp", false), "");
    ASSERT_EQ(backend->fileRequests.size(), 2u);
    EXPECT_EQ(backend->fileRequests[0].fileName, "start.txt");
}
