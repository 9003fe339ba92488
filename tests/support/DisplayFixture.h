// What display start-up needs around it in a test: private settings and lock
// folders, the Engine record put back afterwards, a host configuration as
// ConfigureEngine leaves it in the Engine, fake graphics drivers, a hidden
// engine window, and the sound library freed again (it starts once per
// process at a time).
#pragma once

#include "VeltraDX7.h"
#include "platform/win/Dialog.h"
#include "support/EngineState.h"
#include "support/FakeGraphics.h"
#include "support/UserDirs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class DisplayFixture : public testing::Test {
protected:
    IsolatedUserDirs dirs;
    EngineStateGuard engineState;
    ConfigureVLDX7 config{};
    char title[32] = "Fake Demo";
    char application[32] = "DisplayDemo";
    char banner[48] = "VeltraDX7 v1.0, display test";
    char commandLine[64] = "";
    std::unique_ptr<FakeGraphics> graphics;

    void SetUp() override;
    void TearDown() override;

    // Installs fake drivers (replacing earlier ones).
    void UseDrivers(std::vector<FakeDriver> drivers);
    // Acts as the user whenever the setup dialog opens (accepting its
    // preselection when the script leaves it open); counts the openings.
    void AnswerDialog(std::function<void(DialogSession &)> script = {});
    int dialogOpenings = 0;
    // Makes the setup dialog a failure of the test.
    void ForbidDialog();
};
