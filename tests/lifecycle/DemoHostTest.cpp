// The demo host program, run headless from the data folder as
// scripts/demo.sh runs it.
#include "support/TempDir.h"
#include "support/UserDirs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

struct DemoRun {
    int status;
    std::string output;
};

DemoRun RunDemo(const std::string &arguments)
{
    // As on a machine without a display, where nobody has said "headless".
    std::string command = "cd '" + std::string(VELTRA_SOURCE_DIR) +
                          "/data' && env -u VELTRA_HEADLESS -u DISPLAY -u WAYLAND_DISPLAY '" + VELTRA_DEMO_PATH +
                          "' " + arguments + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    DemoRun run{-1, {}};
    if (pipe == nullptr)
        return run;
    std::array<char, 256> chunk;
    while (fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        run.output += chunk.data();
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(DemoHost, RunsHeadlessForTheFramesAskedKeepingThemAndTheDialogsChoices)
{
    IsolatedUserDirs dirs;
    TempDir captures;
    setenv("VELTRA_CAPTURE", captures.file("frames").c_str(), 1);
    DemoRun first = RunDemo("--frames 3");
    unsetenv("VELTRA_CAPTURE");
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("VeltraDX7 demo: 3 frames"), std::string::npos) << first.output;
    EXPECT_TRUE(std::filesystem::exists(captures.file("frames/frame-000002.png")));
    EXPECT_FALSE(std::filesystem::exists(captures.file("frames/frame-000003.png")));

    std::string settings = dirs.ConfigHome() + "/VeltraDX7/software%5Cquarnel%5Cveltradx7%5Cveltrademo.settings";
    std::ifstream file(settings);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("dword \"ModeNumber\""), std::string::npos) << "the first run's dialog saved every choice";

    DemoRun second = RunDemo("");
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("VeltraDX7 demo: 120 frames"), std::string::npos) << second.output;
}
