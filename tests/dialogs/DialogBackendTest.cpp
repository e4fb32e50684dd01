/*
 * Tests which dialog backend a thread gets: the default one, or one installed with
 * SetThreadDialogBackend. The dialog helpers take the backend of the thread that calls them.
 */
#include "../support/ScriptedDialogBackend.h"

#include "dialogs/DialogHelpers.h"

#include <gtest/gtest.h>

#include <future>

using namespace Skiffline;

// Without a QApplication no dialog can be shown: every one answers as cancelled.
TEST(DialogBackend, DefaultWithoutQtApplicationCancelsEveryDialog)
{
    auto& backend = ThreadDialogBackend();
    EXPECT_FALSE(backend.ShowFileDialog({}).has_value());
    EXPECT_FALSE(backend.BrowseForFolder({}).has_value());
    EXPECT_FALSE(backend.PromptForCredentials({}).has_value());
    // With nobody to ask, a host key counts as not confirmed.
    EXPECT_FALSE(backend.ConfirmHostKey({"example.org", 22, "ssh-ed25519", "SHA256:x"}));
    EXPECT_EQ(backend.ForegroundWindow(), 0);
    EXPECT_EQ(fShowFileDialog("a.txt", 0, "", "", "", "", false), "");
    EXPECT_EQ(fBrowseForFolder(0, "", ""), "");
}

TEST(DialogBackend, InstalledPerThreadAndNullRestoresTheDefault)
{
    auto scripted = std::make_shared<SkifflineTest::ScriptedDialogBackend>();
    // The answers are there to be taken wrongly: if the other thread reached this backend, it
    // would return "/tmp/mine".
    scripted->fileAnswers = {"/tmp/mine", "/tmp/mine"};
    SetThreadDialogBackend(scripted);

    EXPECT_EQ(&ThreadDialogBackend(), scripted.get());
    // launch::async forces a new thread; a deferred call would run on this one and find the
    // scripted backend.
    auto other = std::async(std::launch::async,
                            [] { return fShowFileDialog("", 0, "", "", "", "", true); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(other.get(), "");
    EXPECT_TRUE(scripted->fileRequests.empty());

    // This also keeps the scripted backend from staying installed for later tests on this thread.
    SetThreadDialogBackend(nullptr);
    EXPECT_NE(&ThreadDialogBackend(), scripted.get());
    EXPECT_EQ(fShowFileDialog("", 0, "", "", "", "", true), "");
    EXPECT_TRUE(scripted->fileRequests.empty());
}
