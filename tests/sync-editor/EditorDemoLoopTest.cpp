// The whole loop: veltra-sync under a virtual X server and the sample demo
// in edit mode, headless, linked over the loopback address. Moving the
// editor's cursor moves the demo and its music (the demo reports the
// position it reads from its module); a key set in the editor changes the
// demo's frames from that position on (the demo's captured frames, timed
// by their files against the editor's state lines).
#include "EditorRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kLoopPort = 47815;

struct EditorState {
    double position = 0.0;
    double time = 0.0;
};

std::vector<EditorState> StatesOf(const std::string &out)
{
    std::vector<EditorState> states;
    const std::regex line(R"(state position=([0-9.]+) .* time=([0-9.]+))");
    for (std::sregex_iterator at(out.begin(), out.end(), line), end; at != end; ++at)
        states.push_back({std::stod((*at)[1]), std::stod((*at)[2])});
    return states;
}

struct Frame {
    double written = 0.0; // seconds since the epoch
    double brightness = 0.0;
};

// The demo's frames that read whole, in the order they were written.
std::vector<Frame> FramesIn(const std::string &folder)
{
    std::vector<Frame> frames;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        struct stat status {};
        const Picture picture = ReadPng(entry.path().string());
        if (picture.rgb.empty() || stat(entry.path().c_str(), &status) != 0)
            continue;
        double sum = 0.0;
        for (size_t i = 0; i < picture.rgb.size(); i += 7)
            sum += picture.rgb[i];
        frames.push_back({double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) * 1e-9,
                          sum / double((picture.rgb.size() + 6) / 7)});
    }
    std::sort(frames.begin(), frames.end(), [](const Frame &a, const Frame &b) { return a.written < b.written; });
    return frames;
}

// "+0.125:70.1 +0.250:0" for a failure's message: each frame's time from origin and its brightness.
std::string Describe(const std::vector<Frame> &frames, double origin)
{
    std::string text;
    char entry[48];
    for (const Frame &frame : frames) {
        std::snprintf(entry, sizeof entry, " %+.3f:%.1f", frame.written - origin, frame.brightness);
        text += entry;
    }
    return text;
}

std::vector<Frame> WrittenBetween(const std::vector<Frame> &frames, double from, double to)
{
    std::vector<Frame> between;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(between),
                 [&](const Frame &frame) { return frame.written >= from && frame.written <= to; });
    return between;
}

} // namespace

TEST(EditorAndDemo, TheEditorMovesTheDemoAndItsMusicAndAKeyChangesTheDemosFrames)
{
#ifndef SYNC_DEMO_PROGRAM
    GTEST_SKIP() << "the sample demo is not built here";
#else
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "xvfb-run is not installed";
    TempDir folder;
    const std::string sync = folder.file("demo.sync");
    fs::copy_file(SYNC_DEMO_FILE, sync);
    // A state line once the demo plays (its reports reach row 4). Then, on
    // fade:black (the fourth track by name), the cursor goes 28 bars of 16
    // rows down to 7:0 (played row 448), where the key 1 fades to black
    // within a row, and four bars back to 6:0 (384): far past where the
    // music gets by itself in the time. A state line when the demo reports
    // playing from 6:3, another when it has passed the key.
    std::string script = "wait-linked 1\nwait-row 4\nstate\nkey Right\nkey Right\nkey Right\n";
    for (int bar = 0; bar < 28; ++bar)
        script += "key PageDown\n";
    script += "type 1\nkey Return\nkey PageUp\nkey PageUp\nkey PageUp\nkey PageUp\n"
              "wait-row 387\nstate\nwait-row 451\nstate\nwait 1\nkey ctrl+s\nframes 2\nquit\n";
    WriteFile(folder.file("script.txt"), script);
    BackgroundRun demo({SYNC_DEMO_PROGRAM, "--sync", sync, "--editor-port", std::to_string(kLoopPort), "--frames",
                        "100000"},
                       {"VELTRA_SYNC=edit", "VELTRA_HEADLESS=1", "SDL_AUDIODRIVER=dummy",
                        "VELTRA_CAPTURE=" + folder.file("frames")});
    const ProgramRun editor = RunProgram(
        EditorCommand({sync, "--music", SYNC_DEMO_DATA "/content/demo.mod", "--silent", "--port",
                       std::to_string(kLoopPort), "--script", folder.file("script.txt")}),
        {folder.path(), EditorEnvironment()});
    const ProgramRun demoRun = demo.Finish(0);
    ASSERT_EQ(editor.status, 0) << editor.err;
    EXPECT_THAT(demoRun.err, testing::HasSubstr("linked to the editor"));

    std::vector<EditorState> states = StatesOf(editor.out);
    ASSERT_EQ(states.size(), 3u) << editor.out;
    // The demo reports the position it reads from its module: it went further
    // than the music plays in the time, to order 6, and plays on from there.
    const double rowsPlayed = (states[1].time - states[0].time) / 0.12;
    EXPECT_GT(states[1].position - states[0].position, rowsPlayed + 32.0) << editor.out;
    EXPECT_GE(states[1].position, 384.0) << editor.out;
    EXPECT_LT(states[1].position, 448.0) << editor.out;
    EXPECT_GE(states[2].position, 451.0) << editor.out;
    states.erase(states.begin());

    // The frames the demo drew in the second after each state line (its
    // clock runs on): at order 6 before the key's row, then after it.
    const std::vector<Frame> frames = FramesIn(folder.file("frames"));
    const std::vector<Frame> before = WrittenBetween(frames, states[0].time, states[0].time + 1.0);
    const std::vector<Frame> after = WrittenBetween(frames, states[1].time, states[1].time + 1.0);
    ASSERT_FALSE(before.empty() || after.empty())
        << editor.out << "frames from the first state line:" << Describe(frames, states[0].time) << "\n"
        << demoRun.err << editor.err;
    for (const Frame &frame : before)
        EXPECT_GT(frame.brightness, 3.0) << "the scene at order 6, before the key";
    for (const Frame &frame : after)
        EXPECT_LT(frame.brightness, 0.5) << "black from the key on";

    const std::vector<uint8_t> saved = ReadFile(sync);
    EXPECT_THAT(std::string(saved.begin(), saved.end()), testing::HasSubstr("track fade:black\n  0:0 0 step\n  7:0 1 step\n  9:40 24 step\n"));
#endif
}
