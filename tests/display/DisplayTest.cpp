// Display start-up on fake drivers: where the choices come from, the objects
// made, every start-up error the drivers can provoke, the warning when render
// targets cannot be made, and the engine window; and the display's part of
// the engine's start-up, which starts the sound between the two.
#include "display/DeviceTable.h"
#include "display/Display.h"
#include "display/DisplayState.h"
#include "display/Settings.h"
#include "display/SetupDialog.h"
#include "interface/Lifecycle.h"
#include "platform/sound/Bass.h"
#include "platform/win/Window.h"
#include "render/EffectQuads.h"
#include "support/DisplayFixture.h"
#include "support/EngineState.h"
#include "support/TextureEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Tests here start the display from the fixture's fake drivers and dialog hooks. SaveChoice stores
// a prior run's answers so that start-up can skip the dialog.
class StartDisplayTest : public DisplayFixture {
protected:
    void SaveChoice(int32_t mode, uint16_t format = 0, uint32_t sound = 0)
    {
        DeviceCount = 1; // what the saved index is checked against when saving
        // The fields are, in order: width, height, bits per pixel, texture format, texturing,
        // show-FPS, priority, device, mode and sound device. The choice is therefore device 0 with
        // texturing and the FPS display on.
        SaveSettings({800, 600, 32, format, 1, 1, NORMAL_PRIORITY_CLASS, 0, mode, sound});
    }
};

// The display alone: the choices, then the display in the chosen mode.
StartupError StartDisplay()
{
    // A choice error returns before any display object is created.
    if (StartupError error = ChooseDisplayMode(); error != StartupError::None)
        return error;
    return CreateDisplay();
}

} // namespace

TEST_F(StartDisplayTest, FirstRunAsksTheUserAndBringsUpTheChosenMode)
{
    AnswerDialog([](DialogSession &session) { session.SelectItemData(kModeList, 1); }); // 800 x 600
    ASSERT_EQ(StartDisplay(), StartupError::None);
    // No settings were saved, so start-up must open the dialog exactly once.
    EXPECT_EQ(dialogOpenings, 1);
    EXPECT_EQ(TheDisplay.Driver, &DeviceTable[0]);
    EXPECT_EQ(TheDisplay.Width, 800);
    EXPECT_EQ(TheDisplay.Height, 600);
    EXPECT_EQ(TheDisplay.BitsPerPixel, 32);
    EXPECT_EQ(TheDisplay.TextureDepth, 32);
    EXPECT_EQ(TheDisplay.ZBufferDepth, 32);
    EXPECT_EQ(TheDisplay.ZBufferFormat.dwZBufferBitDepth, 32u);
    EXPECT_EQ(TheDisplay.TextureFormat.dwSize, 32u);
    EXPECT_EQ(TheDisplay.TextureFormat.dwRBitMask, 0xFF0000u);
    EXPECT_EQ(TheDisplay.RenderToTextureSupported, 1u);
    for (IDirectDrawSurface7 *surface : {TheDisplay.PrimarySurface, TheDisplay.BackBuffer, TheDisplay.ZBuffer,
                                         TheDisplay.RenderTarget, TheDisplay.RenderTarget2, TheDisplay.RenderTargetZBuffer})
        EXPECT_NE(surface, nullptr);
    EXPECT_EQ(graphics->device()->Viewport().dwWidth, 800u);
    EXPECT_EQ(graphics->device()->Viewport().dwHeight, 600u);
    EXPECT_EQ(graphics->device()->Viewport().dvMaxZ, 1.0f);
    EXPECT_EQ(graphics->device()->Target(), TheDisplay.BackBuffer);
    // The last call logged is SetViewport with the device's own viewport, so nothing else touches
    // the device after it.
    EXPECT_EQ(graphics->log.calls().back(), Call::SetViewport(graphics->device()->Viewport()))
        << "the device's first states are start-up's, after the display";

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    TheDisplay.PrimarySurface->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwBackBufferCount, 2u);
    EXPECT_EQ(desc.ddsCaps.dwCaps, 0x2218u);
    EXPECT_EQ(desc.ddsCaps.dwCaps2, DDSCAPS2_HINTANTIALIASING) << "every listed device can antialias";
    TheDisplay.RenderTarget->GetSurfaceDesc(&desc);
    // The render target is 512 wide whatever the screen size.
    EXPECT_EQ(desc.dwWidth, 512u);
    EXPECT_EQ(desc.ddsCaps.dwCaps, 0x7000u);

    std::vector<std::string> calls = graphics->log.calls();
    // Returns the index of the first call starting with the prefix, or calls.size() when no call
    // does.
    auto position = [&](const std::string &prefix) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0)
                return i;
        return calls.size();
    };
    // The cooperative level comes first, then the display mode, then the primary surface, then the
    // screen-sized z-buffer, and only then the 512 by 512 render target.
    EXPECT_LT(position("ddraw2.SetCooperativeLevel(window, 0x811)"), position("ddraw2.SetDisplayMode(800, 600, 32"));
    EXPECT_LT(position("ddraw2.SetDisplayMode"), position("ddraw2.CreateSurface(primary"));
    EXPECT_LT(position("ddraw2.CreateSurface(primary"), position("ddraw2.CreateSurface(zbuffer 800x600"));
    EXPECT_LT(position("ddraw2.CreateSurface(zbuffer 800x600"), position("ddraw2.CreateSurface(rendertarget 512x512"));

    DisplaySettings saved{};
    // The dialog's answers are saved, so the next run reads 800 back.
    EXPECT_TRUE(LoadSettings(saved));
    EXPECT_EQ(saved.width, 800);
}

TEST_F(StartDisplayTest, SavedChoicesSkipTheDialog)
{
    // Mode index 2 is the third of the fake's 640, 800 and 1024 modes, hence the 1024 width.
    SaveChoice(2);
    ForbidDialog();
    ASSERT_EQ(StartDisplay(), StartupError::None);
    EXPECT_EQ(TheDisplay.Width, 1024);
    EXPECT_EQ(TheDisplay.Texturing, 1);
    EXPECT_EQ(TheDisplay.ShowFps, 1);
    EXPECT_EQ(TheDisplay.AntialiasEnabled, 0u);
    EXPECT_EQ(DeviceTable[0].ChosenModeIndex, 2u);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    TheDisplay.PrimarySurface->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.ddsCaps.dwCaps2, 0u) << "no antialiasing hint without the dialog";
    EXPECT_EQ(graphics->device()->RenderState(D3DRENDERSTATE_ANTIALIAS), static_cast<DWORD>(D3DANTIALIAS_NONE));
}

// The switch opens the dialog only as the first word of the command line: "-setup" and "-setup
// now" do, while "demo -setup" and the shorter "-set" do not. A null command line behaves like no
// switch.
TEST_F(StartDisplayTest, TheDialogIsForcedByTheRecordOrByASetupSwitchThatStartsTheCommandLine)
{
    struct Case {
        char forceSetup;
        const char *commandLine;
        bool dialog;
    };
    const Case cases[] = {{1, "", true}, {0, "-setup", true}, {0, "-setup now", true}, {0, "demo -setup", false},
                          {0, "-set", false}, {0, nullptr, false}};
    for (const Case &c : cases) {
        SaveChoice(0);
        dialogOpenings = 0;
        config.ForceSetup = c.forceSetup;
        config.CommandLine = const_cast<char *>(c.commandLine);
        ASSERT_EQ(StartDisplay(), StartupError::None);
        EXPECT_EQ(dialogOpenings, c.dialog ? 1 : 0) << (c.commandLine != nullptr ? c.commandLine : "(null)");
        BASS_Free();
    }
}

TEST_F(StartDisplayTest, ASavedIndexOutsideItsListShowsTheDialog)
{
    struct Case {
        int32_t mode;
        uint16_t format;
        uint32_t sound;
    };
    // Each tuple puts exactly one saved index outside its list: mode 3 or -1 against three modes,
    // format 1 against the single texture format, and sound device 5.
    for (Case c : {Case{3, 0, 0}, Case{-1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 5}}) {
        SaveChoice(c.mode, c.format, c.sound);
        dialogOpenings = 0;
        ASSERT_EQ(StartDisplay(), StartupError::None);
        EXPECT_EQ(dialogOpenings, 1) << c.mode << " " << c.format << " " << c.sound;
        BASS_Free();
    }
}

TEST_F(StartDisplayTest, NoCompatibleDeviceIsError15)
{
    FakeDriver driver = FakeDriver::Primary();
    // A device with no hardware caps is not listed, so start-up fails before any dialog could
    // open.
    driver.devices[0].desc.dwDevCaps = 0;
    UseDrivers({driver});
    EXPECT_EQ(StartDisplay(), StartupError::NoCompatibleDevice);
    EXPECT_EQ(dialogOpenings, 0);
}

TEST_F(StartDisplayTest, EachFailingStepGivesItsCode)
{
    // Enumeration makes the first DirectDraw object, cooperation, Direct3D,
    // test surface, device and texture-format list; display start-up the second.
    struct Case {
        FakeStep step;
        int call;
        StartupError error;
    };
    // Steps that enumeration also performs fail on call 2, so enumeration succeeds and start-up's
    // own call fails. Steps only start-up performs fail on call 1.
    const Case cases[] = {
        {FakeStep::CreateDirectDraw, 2, StartupError::DirectDrawObject},
        {FakeStep::SetCooperativeLevel, 2, StartupError::CooperativeLevel},
        {FakeStep::SetDisplayMode, 1, StartupError::DisplayResolution},
        {FakeStep::QueryDirect3D, 2, StartupError::Direct3DObject},
        {FakeStep::EnumZBufferFormats, 1, StartupError::ZBufferEnumeration},
        {FakeStep::CreatePrimary, 2, StartupError::PrimarySurface},
        {FakeStep::GetAttachedSurface, 1, StartupError::AttachedSurface},
        {FakeStep::CreateZBuffer, 1, StartupError::ZBufferCreation},
        {FakeStep::AddAttachedSurface, 1, StartupError::ZBufferAttachment},
        {FakeStep::CreateDevice, 2, StartupError::Direct3DDevice},
        {FakeStep::EnumTextureFormats, 2, StartupError::TextureFormatEnumeration},
        {FakeStep::SetViewport, 1, StartupError::Viewport},
    };
    for (const Case &c : cases) {
        UseDrivers({FakeDriver::Primary()});
        graphics->Fail(c.step, c.call);
        // The chosen formats are cleared so that each case starts without the previous case's
        // results.
        TheDisplay.ZBufferFormat = {};
        TheDisplay.TextureFormat = {};
        EXPECT_EQ(StartDisplay(), c.error) << static_cast<int>(c.error);
        BASS_Free();
    }
}

TEST_F(StartDisplayTest, ADeviceWithoutTwentyFourOrThirtyTwoBitDepthIsError18)
{
    FakeDriver driver = FakeDriver::Primary();
    // Only 16-bit depth is offered, and 24 or 32 is needed, so no z-buffer format can be chosen.
    driver.devices[0].desc.dwDeviceZBufferBitDepth = DDBD_16;
    UseDrivers({driver});
    EXPECT_EQ(StartDisplay(), StartupError::ZBufferFormatChoice);
}

TEST_F(StartDisplayTest, TwentyFourBitDepthTakesTheFirstFormatOfAtLeastTwentyFourBits)
{
    FakeDriver driver = FakeDriver::Primary();
    driver.devices[0].desc.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24;
    // With 24 bits as the best offered depth, the search takes the first format of at least 24
    // bits. That is the 32-bit format with 8 stencil bits, not the later exact 24-bit one.
    driver.devices[0].zBufferFormats = {FakeDepthFormat(16), FakeDepthFormat(32, 8), FakeDepthFormat(24)};
    UseDrivers({driver});
    ASSERT_EQ(StartDisplay(), StartupError::None);
    EXPECT_EQ(TheDisplay.ZBufferDepth, 24);
    EXPECT_EQ(TheDisplay.ZBufferFormat.dwStencilBitDepth, 8u);
}

TEST_F(StartDisplayTest, RenderTargetsThatCannotBeMadeGiveAWarningAndANormalStart)
{
    struct Case {
        FakeStep step;
        int call;
    };
    // Either render target failing, or the second z-buffer or second attachment (the first ones
    // belong to the screen), only disables rendering to texture. The warning goes to stderr and
    // the device is still made.
    for (Case c : {Case{FakeStep::CreateRenderTarget, 1}, Case{FakeStep::CreateRenderTarget, 2},
                   Case{FakeStep::CreateZBuffer, 2}, Case{FakeStep::AddAttachedSurface, 2}}) {
        UseDrivers({FakeDriver::Primary()});
        graphics->Fail(c.step, c.call);
        testing::internal::CaptureStderr();
        EXPECT_EQ(StartDisplay(), StartupError::None);
        std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_THAT(shown, HasSubstr("ERROR!!!: Your 3d Card Doesn't Support Rendering To Texture!!!\nThe Demo Will "
                                     "Be Working But You Can't See All Effects On This 3d Card.\nSo Better Watch "
                                     "This Demo On Real 3d Card,\n Before Start To Talk About This Demo\n"));
        EXPECT_EQ(TheDisplay.RenderToTextureSupported, 0u);
        EXPECT_NE(TheDisplay.Device, nullptr);
        BASS_Free();
    }
}

TEST_F(StartDisplayTest, TheSecondRenderTargetIsClearedToBlackOnceWhenMade)
{
    ASSERT_EQ(StartDisplay(), StartupError::None);
    // LabelOf gives the prefix the fake logs this surface's calls under.
    const std::string trail = graphics->LabelOf(TheDisplay.RenderTarget2);
    EXPECT_THAT(graphics->log.Matching(trail + ".Lock"), ElementsAre(trail + ".Lock(all, 0x21)"))
        << "written whole, never read";
    EXPECT_EQ(graphics->log.Count(trail + ".Unlock()"), 1u);
    EXPECT_EQ(graphics->log.Count(graphics->LabelOf(TheDisplay.RenderTarget) + ".Lock"), 0u);
    std::vector<uint8_t> bytes = SurfaceBytes(TheDisplay.RenderTarget2);
    // All 512 * 512 * 4 bytes are zero, so the whole target is black.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(512 * 512 * 4));
    BASS_Free();

    UseDrivers({FakeDriver::Primary()});
    // Failing the lock leaves the second target uncleared, but start-up still succeeds and
    // rendering to texture stays enabled.
    graphics->Fail(FakeStep::LockSurface);
    EXPECT_EQ(StartDisplay(), StartupError::None) << "a target that cannot be locked is left as it is";
    EXPECT_EQ(TheDisplay.RenderToTextureSupported, 1u);
}

TEST_F(StartDisplayTest, AntialiasingTickedInTheDialogIsSwitchedOn)
{
    AnswerDialog([](DialogSession &session) { session.Click(kAntialiasBox); });
    StartDisplayAndSound();
    EXPECT_EQ(graphics->device()->RenderState(D3DRENDERSTATE_ANTIALIAS), static_cast<DWORD>(D3DANTIALIAS_SORTINDEPENDENT));
}

TEST_F(StartDisplayTest, EffectQuadsCoverTheScreenFromStartUp)
{
    StartDisplayAndSound();
    // The eight vertices form two quads with corners at top-left, top-right, bottom-right and
    // bottom-left of a 640 by 480 area. Colour 0x3FFFFFFF is white with alpha byte 0x3F, and tu,
    // tv run from 0 to 1 across the quad.
    const D3DTLVERTEX *quad = EffectVertices;
    const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(quad[i].sx, corners[i % 4][0]);
        EXPECT_EQ(quad[i].sy, corners[i % 4][1]);
        EXPECT_EQ(quad[i].sz, 0.5f);
        EXPECT_EQ(quad[i].rhw, 0.5f);
        EXPECT_EQ(quad[i].color, 0x3FFFFFFFu);
        EXPECT_EQ(quad[i].specular, 0u);
        EXPECT_EQ(quad[i].tu, corners[i % 4][0] / 640);
        EXPECT_EQ(quad[i].tv, corners[i % 4][1] / 480);
    }
}

TEST(EffectQuads, TextureQuadsCoverARenderTargetAtAlpha127)
{
    EngineStateGuard engineState;
    // Zeroing the array first proves every checked value comes from SetupTextureQuads.
    std::memset(EffectVertices, 0, sizeof EffectVertices);
    SetupTextureQuads();
    // Same layout as the screen quads, but sized to a 512 by 512 target. tu and tv again run from
    // 0 to 1, and the alpha byte is 0x7F.
    const float corners[4][2] = {{0, 0}, {512, 0}, {512, 512}, {0, 512}};
    for (int i = 0; i < 8; ++i) {
        const D3DTLVERTEX &vertex = EffectVertices[i];
        EXPECT_EQ(vertex.sx, corners[i % 4][0]);
        EXPECT_EQ(vertex.sy, corners[i % 4][1]);
        EXPECT_EQ(vertex.sz, 0.5f);
        EXPECT_EQ(vertex.rhw, 0.5f);
        EXPECT_EQ(vertex.color, 0x7FFFFFFFu);
        EXPECT_EQ(vertex.specular, 0u);
        EXPECT_EQ(vertex.tu, corners[i % 4][0] / 512);
        EXPECT_EQ(vertex.tv, corners[i % 4][1] / 512);
    }
}

TEST_F(StartDisplayTest, WindowIsShownAndTheCursorHiddenBeforeTheDisplayStarts)
{
    // ShowCursor returns the counter after its change, so showing and subtracting one reads the
    // current count, and the FALSE call puts it back.
    int cursor = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    ASSERT_EQ(StartDisplay(), StartupError::None);
    EXPECT_TRUE(TheDisplay.Window->visible);
    EXPECT_EQ(ShowCursor(TRUE), cursor); // one step down, now undone
}

TEST_F(StartDisplayTest, TheDisplayAloneLeavesTheSoundLibraryStopped)
{
    ASSERT_EQ(StartDisplay(), StartupError::None);
    // BASS_GetVolume gives -1, read here as 0xFFFFFFFF, when the library has not been initialised.
    EXPECT_EQ(BASS_GetVolume(), 0xFFFFFFFFu) << "not started";
}

TEST_F(StartDisplayTest, StartUpStartsTheSoundLibraryOnTheChosenDevice)
{
    StartDisplayAndSound();
    EXPECT_LE(BASS_GetVolume(), 100u) << "started";
    EXPECT_EQ(ChosenSoundDevice, 0u);
}

TEST_F(StartDisplayTest, ASoundLibraryThatDoesNotStartIsFatal)
{
    // Initialising the library beforehand makes start-up's own initialisation fail. The process
    // must then exit with code 1 and print "Can't Init BASS".
    EXPECT_EXIT(
        {
            BASS_Init(0, 44100, 0, nullptr);
            StartDisplayAndSound();
        },
        testing::ExitedWithCode(1), "Can't Init BASS");
}

TEST(StartupErrorDeathTest, EachCodeEndsTheProcessWithItsMessage)
{
    const std::pair<StartupError, const char *> messages[] = {
        {StartupError::DirectDrawObject, "Can't Get DDraw Object"},
        {StartupError::CooperativeLevel, "Can't Set Cooperative Level"},
        {StartupError::DisplayResolution, "Can't Set Display Resolution"},
        {StartupError::Direct3DObject, "Can't Get Direct3D Object"},
        {StartupError::ZBufferEnumeration, "Can't Enumerate ZBuffer format"},
        {StartupError::PrimarySurface, "Can't Create Primary Surface"},
        {StartupError::AttachedSurface, "Can't Get Attached Surface"},
        {StartupError::ZBufferCreation, "Can't Create ZBuffer"},
        {StartupError::ZBufferAttachment, "Can't Attached ZBuffer"},
        {StartupError::Direct3DDevice, "Can't Create Direct3D Device"},
        {StartupError::Viewport, "Can't Set Viewport"},
        {StartupError::TextureFormatEnumeration, "Can't Enumerate Texture Format"},
        {StartupError::NoCompatibleDevice, "Can't Find Any Compatible Device"},
        {StartupError::RenderTargetCreation, "Can't Create Texture Surface For Rendering"},
        {StartupError::ZBufferFormatChoice, "Can't Choose ZBuffer Format"},
    };
    // Each listed code ends the process with exit code 1 and its message after "Error: ".
    for (const auto &[error, message] : messages)
        EXPECT_EXIT(ReportStartupError(error), testing::ExitedWithCode(1), std::string("Error: ") + message);
    // None, and a value not in the list, must return normally; otherwise the test itself would end
    // here.
    ReportStartupError(StartupError::None);
    ReportStartupError(static_cast<StartupError>(11));
}

TEST_F(StartDisplayTest, TheEngineWindowIsAHiddenPopupOfTheHostsSize)
{
    // The window exists from the fixture's setup, before StartDisplay; the test at 631 shows that
    // starting the display makes it visible.
    HWND window = TheDisplay.Window;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text, "VeltraDX");
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(window->height, 480);
    EXPECT_FALSE(window->visible);
    EXPECT_STREQ(TheDisplay.WindowClass.lpszClassName, "VeltraDirectXEngine");
    EXPECT_EQ(TheDisplay.WindowClass.style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_NE(TheDisplay.WindowClass.hCursor, nullptr);
}
