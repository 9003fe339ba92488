// Start-up under a real display (the Xvfb run): the setup dialog appears
// when settings are missing or "-setup" is given and its choices are saved,
// the frame-rate line shows in a captured frame, and Escape or closing the
// window ends the host's loop. Skipped in headless runs.
#include "TestHost.h"

#include "display/DeviceTable.h"
#include "display/DisplayState.h"
#include "display/FpsOverlay.h"
#include "display/Settings.h"
#include "display/SetupDialog.h"
#include "interface/Timer.h"
#include "platform/win/Dialog.h"
#include "platform/win/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

bool DisplayWanted()
{
    // Only the exact value "1" enables these tests; an unset variable or any other value skips
    // them.
    const char *wanted = std::getenv("VELTRA_TEST_WITH_DISPLAY");
    return wanted != nullptr && std::string(wanted) == "1";
}

// Searches the first driver's mode list for a width and height. It returns the mode's index, which
// the dialog's mode list carries as item data, or -1 when the mode is absent.
int32_t ModeIndex(DWORD width, DWORD height)
{
    const DriverRecord &record = DeviceTable[0];
    for (uint32_t i = 0; i < record.ModeCount; ++i)
        if (record.Modes[i].dwWidth == width && record.Modes[i].dwHeight == height)
            return static_cast<int32_t>(i);
    return -1;
}

bool HasSaved(const std::string &line)
{
    // Uses the default application name "LifecycleHost", the one TestHost configures.
    std::vector<std::string> saved = SavedSettings();
    return std::find(saved.begin(), saved.end(), line) != saved.end();
}

void PushToEngineWindow(SDL_Event event)
{
    // The SDL window behind the engine's window handle gives the ID, so the event reaches the
    // engine window.
    Uint32 id = SDL_GetWindowID(SdlWindowOf(TheDisplay.Window));
    event.key.windowID = id; // the same place in every window event
    SDL_PushEvent(&event);
}

// Draws frames as the host's loop does until the quit message arrives.
bool RunUntilQuit(TestHost &host)
{
    // At most 500 rounds of pumping, one drawn frame and a 5 ms pause. That is at least 2.5 s
    // before it gives up with false.
    for (int frame = 0; frame < 500; ++frame) {
        if (host.Pump())
            return true;
        host.RunFrames(1);
        SDL_Delay(5);
    }
    return false;
}

void CheckFrameRateLine(const std::string &png, uint32_t width, uint32_t height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Check(png_image_begin_read_from_file(&image, png.c_str()) != 0, "read " + png);
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    Check(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0, "decode " + png);
    // The expected size is the mode chosen in the dialog, so this also checks that the choice was
    // taken.
    Check(image.width == width && image.height == height, "frame of the chosen mode");
    int bright = 0, brightBelow = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (pixels[y * image.width + x] > 200)
                ++(y < 24 && x < 320 ? bright : brightBelow);
    Check(bright > 100 && brightBelow == 0, "the frame-rate line alone, top left");
    if (const char *keep = std::getenv("VELTRA_FRAME_SCREENSHOT"))
        std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
}

// In the isolated user folders no settings exist yet, so start-up must show the setup dialog.
[[noreturn]] void FirstRunScenario(TestHost &host, const std::string &captures)
{
    Check(!PlatformIsHeadless(), "a display");
    setenv("VELTRA_CAPTURE", captures.c_str(), 1);
    int dialogFrames = 0;
    // The hook runs once per dialog frame, counting from 0. Frame 3 may save a picture, 4 selects
    // 800 x 600, 5 ticks Show FPS and 6 presses OK. dialogFrames keeps the last frame plus one, so
    // at least 7 proves OK was reached; frame 300 fails a dialog that never closes.
    SetDialogFrameHookForTesting([&](DialogSession &session, int frame) {
        dialogFrames = frame + 1;
        if (frame == 3)
            if (const char *keep = std::getenv("VELTRA_SETUP_SCREENSHOT"))
                Check(CaptureDialogFrame(keep), "dialog picture");
        if (frame == 4)
            Check(session.SelectItemData(kModeList, ModeIndex(800, 600)), "800 x 600 offered");
        if (frame == 5)
            session.Click(kShowFpsBox);
        if (frame == 6)
            session.Click(kOkButton);
        Check(frame < 300, "the dialog closes");
    });
    host.Start();
    Check(dialogFrames >= 7, "the setup dialog was shown");
    Check(HasSaved("Width=800") && HasSaved("Height=600") && HasSaved("Fps=1"), "the dialog's choices saved");
    Check(SdlWindowOf(TheDisplay.Window) != nullptr && TheDisplay.Window->visible, "a shown engine window");

    host.engine.BeginRendering();
    host.engine.ClearScreen(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    DrawFpsOverlay();
    host.engine.EndRendering();
    Check(host.engine.OnScreen() == 1, "presented");
    CheckFrameRateLine(captures + "/frame-000000.png", 800, 600);

    // The key-down carries both key code and scan code for Escape. It is pushed through SDL so it
    // arrives as real window input, not as a posted message.
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    PushToEngineWindow(escape);
    Check(RunUntilQuit(host), "Escape ends the host's loop");
    Check(TheDisplay.Device == nullptr, "display released");
    ScenarioPassed();
}

[[noreturn]] void SetupSwitchScenario(TestHost &host)
{
    Check(!PlatformIsHeadless(), "a display");
    // ApplicationName and Banner are set by hand before SaveSettings, so the settings it writes go
    // under the host's name before the engine has started.
    TheDisplay.ApplicationName = host.config.ApplicationName;
    TheDisplay.Banner = const_cast<char *>("earlier run");
    DeviceCount = 1;
    // These saved settings must come back preselected when "-setup" opens the dialog. The scenario
    // later checks the Show FPS box, the linear-no-mipmaps button and a width of 1024.
    SaveSettings({1024, 768, 32, 0, 1, 1, NORMAL_PRIORITY_CLASS, 0, 0, 0});
    static char setup[] = "-setup";
    host.config.CommandLine = setup;
    int dialogFrames = 0;
    SetDialogFrameHookForTesting([&](DialogSession &session, int frame) {
        dialogFrames = frame + 1;
        // By frame 3 the dialog shows the saved choices. Unticking Show FPS and pressing OK must
        // then both save Fps=0 and start the engine without the overlay.
        if (frame == 3) {
            Check(session.Checked(kShowFpsBox) && session.Checked(kLinearNoMipmapsButton), "saved choices preselected");
            session.Click(kShowFpsBox);
            session.Click(kOkButton);
        }
    });
    host.Start();
    Check(dialogFrames >= 4, "the setup dialog was shown");
    Check(TheDisplay.ShowFps == 0 && HasSaved("Fps=0"), "the new choice saved and used");
    Check(TheDisplay.Width == 1024, "the saved mode preselected and taken");

    // A window-close event from SDL plays the part of the user closing the window.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    PushToEngineWindow(close);
    Check(RunUntilQuit(host), "closing the window ends the host's loop");
    Check(!IsWindow(TheDisplay.Window), "window destroyed");
    ScenarioPassed();
}

} // namespace

TEST(StartUpDeathTest, WithDisplayTheFirstRunAsksSavesAndEndsOnEscape)
{
    // The check happens in the parent, before any host is built, so headless runs create no data
    // folders.
    if (!DisplayWanted())
        GTEST_SKIP() << "needs a display (the Xvfb run)";
    TestHost host;
    TempDir captures;
    EXPECT_EXIT(FirstRunScenario(host, captures.file("frames")), testing::ExitedWithCode(0), "scenario passed");
}

TEST(StartUpDeathTest, WithDisplaySetupOnTheCommandLineAsksAgainAndClosingTheWindowEnds)
{
    if (!DisplayWanted())
        GTEST_SKIP() << "needs a display (the Xvfb run)";
    TestHost host;
    EXPECT_EXIT(SetupSwitchScenario(host), testing::ExitedWithCode(0), "scenario passed");
}
