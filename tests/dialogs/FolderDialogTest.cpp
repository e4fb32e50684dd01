/*
 * Checks what fBrowseForFolder passes to the dialog backend and what it makes of the answer. The
 * fixture's backend records the requests in folderRequests and answers from folderAnswers, so no
 * dialog needs a user. Requests are matched to calls by index, so the order of the calls counts.
 */
#include "ScriptedDialogTest.h"

#include "dialogs/DialogHelpers.h"

#include <filesystem>

using namespace Skiffline;

using FolderDialog = ScriptedDialogTest;

TEST_F(FolderDialog, StartsAtTheGivenFolderWhenItExistsElseAtTheCurrentDirectory)
{
    const auto here = std::filesystem::current_path().string();
    const auto existing = std::filesystem::temp_directory_path().string();
    const struct {
        std::string given;
        std::string start;
    } cases[] = {
        {existing, existing},
        {existing + "/skiffline-no-such-folder", here},
        {"", here},
    };
    for (const auto& c : cases)
        fBrowseForFolder(0, "Where to?", c.given);
    // Stops the test here on a wrong count, as the loop indexes one request per case.
    ASSERT_EQ(backend->folderRequests.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(backend->folderRequests[i].startFolder, cases[i].start) << cases[i].given;
}

TEST_F(FolderDialog, PassesOwnerTitleAndNewStyleFlags)
{
    // A foreground window other than 0 would show up as the owner if the call fell back to it.
    backend->foreground = 77;
    fBrowseForFolder(0, "Where to?", "");
    fBrowseForFolder(9, "", "");
    ASSERT_EQ(backend->folderRequests.size(), 2u);
    EXPECT_EQ(backend->folderRequests[0].owner, 0); // no owner, not the foreground window
    EXPECT_EQ(backend->folderRequests[0].title, "Where to?");
    EXPECT_EQ(backend->folderRequests[0].flags, 0x41u);
    EXPECT_EQ(backend->folderRequests[1].owner, 9);
}

TEST_F(FolderDialog, ReturnsTheChosenFolderOrEmptyWhenCancelled)
{
    // Answers are used in order; nullopt is a cancelled dialog and comes back as an empty string.
    backend->folderAnswers = {"/srv/incoming", std::nullopt};
    EXPECT_EQ(fBrowseForFolder(0, "", ""), "/srv/incoming");
    EXPECT_EQ(fBrowseForFolder(0, "", ""), "");
}
