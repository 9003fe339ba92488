// A host program in miniature, for start-up scenarios. InitVeltraDX7 runs
// once per process, so each scenario runs in a child process (EXPECT_EXIT):
// it checks what it expects with Check, which ends the child with status 2
// and a line on standard error at the first failure, and ends with
// ScenarioPassed (status 0, "scenario passed").
//
// The host lives in a private data folder (its current directory, holding
// the engine's "flare.jpg") with private settings and lock folders.
#pragma once

#include "VeltraDX7.h"
#include "support/TempDir.h"
#include "support/UserDirs.h"

#include <string>
#include <vector>

// What the host's callbacks received, one line each:
// "key 97", "move 1 0x00140010 640x480", "left ...", "right ...".
extern std::vector<std::string> HostEvents;

class TestHost {
public:
    TestHost();
    TestHost(const TestHost &) = delete;
    TestHost &operator=(const TestHost &) = delete;

    ConfigureVLDX7 config{};
    VeltraDX7Interface &engine;

    // The data folder and a file in it.
    std::string DataFile(const std::string &name) const { return data_.file(name); }
    // Registers the key callback (the mouse callbacks always are).
    void TakeKeys();
    // Enters the data folder and starts the engine.
    void Start();
    // Frames as a host draws them: begin, clear, end, present.
    void RunFrames(int count);
    // Dispatches every waiting message; true once WM_QUIT was taken.
    bool Pump();
    // Posts a message to the engine window.
    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

private:
    IsolatedUserDirs dirs_;
    TempDir data_;
    std::string applicationName_ = "LifecycleHost";
    std::string title_ = "Lifecycle Test";
    std::string commandLine_;
};

// In a scenario: ends the child with status 2 when condition is false.
void Check(bool condition, const std::string &what);
[[noreturn]] void ScenarioPassed();

// The settings the setup dialog saved for the host, as "name=value" lines of
// the ten numbers; empty when there are none.
std::vector<std::string> SavedSettings(const std::string &application = "LifecycleHost");
