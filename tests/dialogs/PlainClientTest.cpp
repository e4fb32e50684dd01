// A program without Qt that links the shared library: it never loads Qt, and every dialog
// answers as cancelled.
#include <Skiffline/DialogBackend.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace Skiffline;

namespace {

// Whether a Qt library is mapped into this process.
bool qtLoaded()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("libQt6") != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(PlainClient, AskingForDialogsLoadsNoQtAndCancelsThem)
{
    auto& backend = ThreadDialogBackend();
    EXPECT_FALSE(backend.ShowFileDialog({}).has_value());
    EXPECT_FALSE(backend.BrowseForFolder({}).has_value());
    EXPECT_FALSE(backend.PromptForCredentials({"127.0.0.1:8080", "", false}).has_value());
    EXPECT_EQ(backend.ForegroundWindow(), 0);
    EXPECT_FALSE(qtLoaded());
}
