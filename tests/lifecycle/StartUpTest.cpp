// The engine brought up by a host, headless: on the OpenGL driver with the
// frames a host draws, the input callbacks, the frame-rate line in a captured
// frame and the window's closing; on fake drivers with the archive and music,
// Escape's shut-down order (sprites freed with it) and a second shut-down
// that closes nothing twice.
#include "TestHost.h"

#include "display/DeviceTable.h"
#include "display/DisplayState.h"
#include "display/FpsOverlay.h"
#include "display/SetupDialog.h"
#include "interface/Engine.h"
#include "interface/Timer.h"
#include "music/MusicPlayers.h"
#include "platform/sound/Bass.h"
#include "platform/win/Dialog.h"
#include "sprite/SpriteSystem.h"
#include "support/FakeGraphics.h"
#include "support/ModuleWriter.h"
#include "texture/TextureManager.h"
#include "tools/vdisk/ArchiveWriter.h"
#include "vdisk/FileAccess.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Reads a whole file as raw bytes. EscapeScenario uses it to copy the fixture image into the
// archive before the loose copy is deleted.
std::vector<uint8_t> FileBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// These are the post-start checks shared by the headless and Escape scenarios. The banner must
// begin with the 16 characters compared by strncmp and stay within 79. Slot 1 of the texture
// manager must hold flare.jpg, the sound device chosen must be "No sound", and a volume of at most
// 100 counts as sound being up. After shut-down the scenarios compare the same call with
// BASS_POSITION_ERROR instead.
void CheckEngineIsUp()
{
    Check(EngineInitialised == 1, "EngineInitialised");
    Check(TheDisplay.InsideFrame == 0, "InsideFrame 0");
    Check(std::strncmp(TheDisplay.Banner, "VeltraDX7 v1.0, ", 16) == 0, "banner");
    Check(std::strlen(TheDisplay.Banner) <= 79, "banner of at most 79 characters");
    Check(TheSpriteSystem.count == 0, "empty sprite table");
    Check(TheBuiltInTextures.FlareTexture == 1 && TheBuiltInTextures.RenderTexture == 2, "flare.jpg is 1, Render is 2");
    Check(std::strcmp(TheTextureManager.entries[1].name, "flare.jpg") == 0, "flare entry");
    Check(TheDisplay.Window != nullptr && TheDisplay.Device != nullptr && TheDisplay.BackBuffer != nullptr,
          "window, device and back buffer");
    Check(TheFileAccess.CacheBuffer1 != nullptr, "caching block");
    Check(std::strcmp(SoundDeviceNames[ChosenSoundDevice], "No sound") == 0, "the No sound device");
    Check(BASS_GetVolume() <= 100, "sound started");
}

// ShowCursor returns the display counter after changing it. After ShowMouse, hiding once must give
// -1, which proves the counter stood at 0 (shown). The TRUE call undoes that probe. After
// HideMouse, showing once must give 0, which proves the counter was back at -1. The final FALSE
// restores it.
void CheckCursorShowsAndHides(VeltraDX7Interface &engine)
{
    engine.ShowMouse();
    Check(ShowCursor(FALSE) == -1, "ShowMouse shows the cursor start-up hid");
    ShowCursor(TRUE);
    engine.HideMouse();
    Check(ShowCursor(TRUE) == 0, "HideMouse hides it again");
    ShowCursor(FALSE);
}

// White pixels of the text in the top-left corner, none below it.
void CheckFrameRateLineIn(const std::string &png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Check(png_image_begin_read_from_file(&image, png.c_str()) != 0, "read " + png);
    // The simplified libpng reader converts the frame to 8-bit gray, one byte per pixel, so the
    // index is y * width + x.
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    Check(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0, "decode " + png);
    Check(image.width == 640 && image.height == 480, "frame of the display mode");
    int bright = 0, brightBelow = 0;
    // Pixels above 200 count as bright. Inside the band of 24 rows by 320 columns they count as
    // text; anywhere else a single one fails the check, because the frame was only cleared and the
    // overlay drawn.
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (pixels[y * image.width + x] > 200)
                ++(y < 24 && x < 320 ? bright : brightBelow);
    Check(bright > 100, "text in the top-left corner (" + std::to_string(bright) + " bright pixels)");
    Check(brightBelow == 0, "nothing else drawn");
    // If VELTRA_FRAME_SCREENSHOT is set, the captured frame is kept at that path, replacing any
    // earlier file.
    if (const char *keep = std::getenv("VELTRA_FRAME_SCREENSHOT"))
        std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
}

// This runs in the child process made by EXPECT_EXIT and never returns: Check exits with 2 on the
// first failure and ScenarioPassed exits with 0. TakeKeys comes before Start so the key callback
// is part of the configuration the engine receives.
[[noreturn]] void HeadlessHostScenario(TestHost &host)
{
    host.TakeKeys();
    host.Start();
    CheckEngineIsUp();
    // SavedSettings gives one line per DWORD value, so ten lines mean this first run's setup
    // dialog wrote its choices.
    Check(SavedSettings().size() == 10, "the first run's dialog saved its choices");
    Check(TheDisplay.Width == 640 && TheDisplay.Height == 480, "the host's preferred mode");
    CheckCursorShowsAndHides(host.engine);
    host.RunFrames(3);

    // MAKELPARAM puts x in the low word and y in the high word, so (16, 20) becomes 0x00140010 and
    // (639, 479) becomes 0x01DF027F. The first number of each event line is the wParam flag:
    // MK_LBUTTON is 1 and MK_RBUTTON is 2.
    host.Post(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(16, 20));
    host.Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 2));
    host.Post(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(639, 479));
    host.Post(WM_CHAR, 'a');
    // 27 is Escape. With a key callback registered it only yields "key 27", and Pump returns false
    // because no WM_QUIT was posted.
    host.Post(WM_CHAR, 27);
    Check(!host.Pump(), "Escape with a key callback reaches only the callback");
    Check(HostEvents == std::vector<std::string>{"move 1 0x00140010 640x480", "left 1 0x00020001 640x480",
                                                 "right 2 0x01DF027F 640x480", "key 97", "key 27"},
          "callbacks");
    Check(TheDisplay.Device != nullptr, "still running");

    // Closing the window must post WM_QUIT. After it, the window, the display objects and the
    // sound library must all be gone.
    host.Post(WM_CLOSE);
    Check(host.Pump(), "closing the window ends the host's loop");
    Check(!IsWindow(TheDisplay.Window), "window gone");
    Check(TheDisplay.Device == nullptr && TheDisplay.PrimarySurface == nullptr && TheDisplay.DirectDraw == nullptr,
          "display released");
    Check(BASS_GetVolume() == BASS_POSITION_ERROR, "sound library freed");
    ScenarioPassed();
}

[[noreturn]] void FrameRateLineScenario(TestHost &host, const std::string &captures)
{
    // VELTRA_CAPTURE names the folder where presented frames are written; after one present the
    // scenario reads frame-000000.png from it.
    setenv("VELTRA_CAPTURE", captures.c_str(), 1);
    // The presenter replaces the interactive setup dialog: it ticks Show FPS and presses OK, so
    // start-up runs with ShowFps set.
    SetDialogPresenterForTesting([](DialogSession &session) {
        session.Click(kShowFpsBox);
        session.Click(kOkButton);
    });
    host.Start();
    Check(TheDisplay.ShowFps == 1, "Show FPS ticked");
    host.engine.BeginRendering();
    host.engine.ClearScreen(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    // The overlay is drawn by hand between the clear and EndRendering, so the captured frame holds
    // only the cleared background and the text.
    DrawFpsOverlay(); // as the scene drawing ends every frame
    host.engine.EndRendering();
    Check(host.engine.OnScreen() == 1, "presented");
    CheckFrameRateLineIn(captures + "/frame-000000.png");
    ScenarioPassed();
}

[[noreturn]] void EscapeScenario(TestHost &host)
{
    // The archive holds the fixture image and a generated module. Once the loose flare.jpg is
    // removed, start-up can find the image only inside the archive.
    std::string archive = host.DataFile("demo.vdk");
    Check(WriteArchive(archive, {{"flare.jpg", FileBytes(host.DataFile("flare.jpg")), false},
                                 {"song.mod", MakeTestModule(2), false}}),
          "archive written");
    std::filesystem::remove(host.DataFile("flare.jpg")); // only the archive has it now
    // FileAccessMode 1 together with ArchiveFileName points the engine at the archive. The pointer
    // stays valid because archive lives until this scenario exits the process.
    host.config.FileAccessMode = 1;
    host.config.ArchiveFileName = archive.data();
    FakeGraphics graphics;
    host.Start();
    CheckEngineIsUp();
    Check(TheFileAccess.Disk.opened == 1, "archive open");
    // "song" has no extension; the module is found by the beginning of its name, as the archive
    // music tests also show.
    host.engine.LoadMod("song");
    host.engine.PlayMod();
    Check(TheModPlayer.playing == 1, "module playing");
    host.engine.NewSprite("logo", 2);
    host.engine.AddIntoSprite(1, 0.0f, 0.0f, 0.5f, 0.5f, "flare");

    // The labels are captured before Escape, in the expected release order. The log is then
    // cleared so that only calls made during shut-down remain.
    std::vector<std::string> display = {graphics.LabelOf(TheDisplay.ZBuffer), graphics.LabelOf(TheDisplay.PrimarySurface),
                                        graphics.LabelOf(TheDisplay.Device), graphics.LabelOf(TheDisplay.Direct3D),
                                        graphics.LabelOf(TheDisplay.DirectDraw)};
    graphics.log.Clear();
    host.Post(WM_CHAR, 27);
    Check(host.Pump(), "Escape without a key callback quits");
    Check(TheModPlayer.handle == 0 && TheModPlayer.playing == 0, "module stopped and freed");
    Check(BASS_GetVolume() == BASS_POSITION_ERROR, "sound library freed");
    Check(TheFileAccess.Disk.opened == 0, "archive closed");
    Check(TheSpriteSystem.count == 0 && TheSpriteSystem.current == nullptr && TheSpriteSystem.sprites[0].quads == nullptr,
          "sprites freed");
    std::vector<std::string> released;
    // Each logged call begins with the object's label and a dot. The text before the first dot is
    // compared, in order, with the labels captured earlier.
    for (const std::string &call : graphics.log.calls())
        released.push_back(call.substr(0, call.find('.')));
    Check(released == display, "z-buffer, primary chain, device, Direct3D, DirectDraw released in order");

    // The call count after Escape is kept. The later WM_CLOSE must add no logged call, proving the
    // second shut-down releases nothing again.
    size_t calls = graphics.log.calls().size();
    host.Post(WM_CLOSE);
    Check(host.Pump(), "the window's closing quits again");
    Check(graphics.log.calls().size() == calls, "nothing released twice");
    Check(!IsWindow(TheDisplay.Window), "window gone");
    ScenarioPassed();
}

} // namespace

// The host is built in the parent process. The scenario passes only if the child exits with 0 and
// "scenario passed" appears on standard error.
TEST(StartUpDeathTest, AHeadlessHostComesUpDrawsFramesGetsItsInputAndEndsWhenTheWindowCloses)
{
    TestHost host;
    EXPECT_EXIT(HeadlessHostScenario(host), testing::ExitedWithCode(0), "scenario passed");
}

TEST(StartUpDeathTest, TheFrameRateLineIsVisibleInACapturedFrame)
{
    TestHost host;
    TempDir captures;
    EXPECT_EXIT(FrameRateLineScenario(host, captures.file("frames")), testing::ExitedWithCode(0), "scenario passed");
}

TEST(StartUpDeathTest, EscapeWithoutAKeyCallbackShutsDownInOrderAndQuits)
{
    TestHost host;
    EXPECT_EXIT(EscapeScenario(host), testing::ExitedWithCode(0), "scenario passed");
}
