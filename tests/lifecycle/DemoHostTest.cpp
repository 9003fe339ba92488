// The sample demo, run headless as scripts/demo.sh runs it on a machine
// without a display: from its archive or its loose files, for a few frames.
#include "support/TempDir.h"
#include "support/UserDirs.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct DemoRun {
    int status;
    std::string output;
};

DemoRun RunDemo(const std::string &arguments)
{
    // As on a machine without a display, where nobody has said "headless".
    std::string command = "env -u VELTRA_HEADLESS -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(VELTRA_DEMO_PATH) +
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

// A captured frame as grey levels.
std::vector<uint8_t> Grey(const std::string &png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, png.c_str()) == 0)
        return {};
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        return {};
    return pixels;
}

double MeanLevel(const std::vector<uint8_t> &pixels)
{
    double sum = 0;
    for (uint8_t level : pixels)
        sum += level;
    return pixels.empty() ? 0 : sum / double(pixels.size());
}

// The share of pixels whose level differs by more than a little.
double ChangedShare(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    size_t changed = 0;
    for (size_t i = 0; i < a.size(); ++i)
        changed += std::abs(int(a[i]) - int(b[i])) > 8;
    return double(changed) / double(a.size());
}

std::string Frame(const TempDir &captures, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "frames/frame-%06d.png", number);
    return captures.file(name);
}

} // namespace

TEST(DemoHost, RunsHeadlessFromItsArchiveAndKeepsTheDialogsChoices)
{
    IsolatedUserDirs dirs;
    TempDir captures;
    setenv("VELTRA_CAPTURE", captures.file("frames").c_str(), 1);
    DemoRun run = RunDemo("--frames 3");
    unsetenv("VELTRA_CAPTURE");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("VeltraDX7 demo: 3 frames"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(Frame(captures, 2)));
    EXPECT_FALSE(std::filesystem::exists(Frame(captures, 3)));

    std::string settings = dirs.ConfigHome() + "/VeltraDX7/software%5Cquarnel%5Cveltradx7%5Cveltrademo.settings";
    std::ifstream file(settings);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("dword \"ModeNumber\""), std::string::npos) << "the first run's dialog saved every choice";
}

TEST(DemoHost, RunsFromItsLooseFilesPresentingFramesThatAreNotBlankAndChange)
{
    IsolatedUserDirs dirs;
    TempDir captures;
    setenv("VELTRA_CAPTURE", captures.file("frames").c_str(), 1);
    DemoRun run = RunDemo("--plain --frames 40");
    unsetenv("VELTRA_CAPTURE");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("VeltraDX7 demo: 40 frames"), std::string::npos) << run.output;
    // The demo comes out of black in its first second and a half: the
    // picture grows brighter, the knot turns.
    std::vector<uint8_t> earlier = Grey(Frame(captures, 20)), last = Grey(Frame(captures, 39));
    ASSERT_FALSE(last.empty());
    EXPECT_GT(MeanLevel(last), 10.0) << "a scene, not black";
    EXPECT_GT(ChangedShare(earlier, last), 0.05) << "the picture moves";
}
