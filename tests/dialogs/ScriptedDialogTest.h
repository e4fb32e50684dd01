// A fixture that installs a scripted dialog backend on the test's thread and removes it after.
#pragma once

#include "../support/ScriptedDialogBackend.h"

#include <gtest/gtest.h>

#include <memory>

class ScriptedDialogTest : public ::testing::Test {
protected:
    void SetUp() override { Skiffline::SetThreadDialogBackend(backend); }
    void TearDown() override { Skiffline::SetThreadDialogBackend(nullptr); }

    std::shared_ptr<SkifflineTest::ScriptedDialogBackend> backend =
        std::make_shared<SkifflineTest::ScriptedDialogBackend>();
};
