// The setup dialog, driven through the dialog service's test presenter as a
// user would: preselection, texts, device change, OK and Cancel.
#include "display/DeviceTable.h"
#include "display/DisplayState.h"
#include "display/Settings.h"
#include "display/SetupDialog.h"
#include "platform/win/Dialog.h"
#include "platform/win/Window.h"
#include "support/EngineState.h"
#include "support/FakeGraphics.h"
#include "support/UserDirs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

using testing::ElementsAre;

namespace {

// Starts from a fully capable fake device and keeps only hardware rasterization in its caps, with
// the HAL device GUID. Tests pair it with FakeDevice::Capable() to see which of the two the dialog
// prefers, and which caps it requires of every device.
FakeDevice RasterOnlyDevice()
{
    FakeDevice device = FakeDevice::Capable("Raster HAL");
    device.desc.dwDevCaps = D3DDEVCAPS_HWRASTERIZATION;
    device.desc.deviceGUID = IID_IDirect3DHALDevice;
    return device;
}

class SetupDialog : public testing::Test {
protected:
    // Declared first, so these two are built before, and destroyed after, everything else the
    // fixture holds.
    IsolatedUserDirs dirs;
    EngineStateGuard engineState;
    ConfigureVLDX7 config{};
    // config and TheDisplay keep plain char pointers into these arrays (see SetUp), so the arrays
    // are fixture members that last as long as each test. The caption checks expect the title as
    // the window text.
    char title[16] = "Fake Demo";
    char application[16] = "DialogDemo";
    char banner[32] = "VeltraDX7 v1.0, dialog test";
    std::function<void(DialogSession &)> user;

    // Puts TheDisplay into an 800 x 600 x 32 host mode before each test. On a first run the dialog
    // preselects that mode when the chosen device offers it.
    void SetUp() override
    {
        config.Title = title;
        config.ApplicationName = application;
        TheDisplay.Config = &config;
        TheDisplay.ApplicationName = application;
        TheDisplay.Banner = banner;
        TheDisplay.Width = 800;
        TheDisplay.Height = 600;
        TheDisplay.BitsPerPixel = 32;
        TheDisplay.Window = nullptr;
        // Gives every test a device table with one primary driver, even a test that never
        // enumerates its own.
        Enumerate({FakeDriver::Primary()});
    }

    // Clears the presenter so that one test's captured script never drives the next test's dialog.
    void TearDown() override { SetDialogPresenterForTesting({}); }

    // The fake graphics object lives only through enumeration. The dialog later reads the tables
    // that EnumerateDevices and ListSoundDevices fill, so a test that wants other devices must
    // call this again before Open.
    static void Enumerate(std::vector<FakeDriver> drivers)
    {
        FakeGraphics graphics(std::move(drivers));
        EnumerateDevices();
        ListSoundDevices();
    }

    // Opens the dialog; look runs as the user, then OK is pressed unless look ended it.
    void Open(std::function<void(DialogSession &)> look)
    {
        // look is copied into the presenter, so a temporary lambda handed to Open stays valid
        // while ShowSetupDialog runs it.
        SetDialogPresenterForTesting([look](DialogSession &session) {
            look(session);
            // If look already ended the session (Enter, or its own OK click), this click is
            // skipped. Otherwise OK applies whatever look left selected, and the checks after Open
            // then read that from TheDisplay.
            if (!session.Ended())
                session.Click(kOkButton);
        });
        ShowSetupDialog();
    }

    static std::string SelectedText(DialogSession &session, int id)
    {
        int selection = session.Selection(id);
        // A selection below zero means no row is chosen and gives an empty string, instead of
        // indexing the item list.
        return selection < 0 ? std::string() : session.Items(id)[static_cast<size_t>(selection)];
    }

    // Writes the settings the dialog reads when it opens, so it must be called before Open.
    void Save(DisplaySettings settings) { SaveSettings(settings); }
};

} // namespace

TEST_F(SetupDialog, FirstRunPreselectsTheHardwareDeviceTheHostsModeAndTheLastFormat)
{
    FakeDriver driver = FakeDriver::Primary();
    // The raster-only device is listed first, yet the T&L device at index 1 is expected to be
    // preselected.
    driver.devices = {RasterOnlyDevice(), FakeDevice::Capable()};
    Enumerate({driver});
    Open([](DialogSession &session) {
        EXPECT_THAT(session.Items(kDeviceList),
                    ElementsAre("Raster HAL on Fake Graphics Adapter", "Fake T&L HAL on Fake Graphics Adapter"));
        EXPECT_EQ(session.Selection(kDeviceList), 1);
        EXPECT_EQ(SelectedText(session, kModeList), "800 x 600 x 32 bpp");
        // With no saved settings, the device's last texture format is the one selected.
        EXPECT_EQ(SelectedText(session, kTextureFormatList), "32 bpp - (8:8:8)");
        EXPECT_THAT(session.Items(kPriorityList), ElementsAre("Real-Time", "High", "Normal"));
        // Normal, the last of the three priority rows, is preselected.
        EXPECT_EQ(SelectedText(session, kPriorityList), "Normal");
        EXPECT_EQ(SelectedText(session, kSoundList), "No sound");
        EXPECT_TRUE(session.Checked(kLinearMipmapsButton));
        EXPECT_FALSE(session.Checked(kShowFpsBox));
        EXPECT_FALSE(session.Checked(kAntialiasBox));
        EXPECT_TRUE(session.Enabled(kAntialiasBox));
        EXPECT_TRUE(session.Enabled(kAnisotropicButton));
        EXPECT_EQ(session.Caption(), "Fake Demo");
    });
    // After the automatic OK, the chosen driver is the second table entry, matching the
    // preselected device row.
    EXPECT_EQ(TheDisplay.Driver, &DeviceTable[1]);
}

TEST_F(SetupDialog, SavedChoicesArePreselectedExceptPrioritySoundAndAntialiasing)
{
    FakeDriver driver = FakeDriver::Primary();
    driver.devices = {FakeDevice::Capable(), RasterOnlyDevice()};
    // Gives the second device another 32-bit format with red and blue masks swapped, so it has two
    // formats. The saved format 0 then shows as chosen rather than the last one.
    driver.devices[1].textureFormats.push_back(RgbPixelFormat(32, 0xFF, 0xFF00, 0xFF0000, 0));
    Enumerate({driver});
    // These saved choices ask for device 1, a 1024 x 768 mode, linear filtering without mipmaps,
    // show-FPS on and HIGH priority.
    Save({1024, 768, 32, 0, 1, 1, HIGH_PRIORITY_CLASS, 1, 2, 0});
    Open([](DialogSession &session) {
        EXPECT_EQ(session.Selection(kDeviceList), 1);
        EXPECT_EQ(SelectedText(session, kModeList), "1024 x 768 x 32 bpp");
        EXPECT_EQ(session.Selection(kTextureFormatList), 0);
        EXPECT_TRUE(session.Checked(kLinearNoMipmapsButton));
        EXPECT_TRUE(session.Checked(kShowFpsBox));
        // The saved HIGH priority is not restored, and neither are the sound device or
        // antialiasing.
        EXPECT_EQ(SelectedText(session, kPriorityList), "Normal");
        EXPECT_EQ(session.Selection(kSoundList), 0);
        EXPECT_FALSE(session.Checked(kAntialiasBox));
    });
}

TEST_F(SetupDialog, AnisotropyIsOfferedOnlyWhenEveryDeviceHasIt)
{
    FakeDriver driver = FakeDriver::Primary();
    driver.devices = {FakeDevice::Capable(), RasterOnlyDevice()};
    // Clearing both caps on only the second device is enough to disable anisotropic filtering and
    // antialiasing for the whole dialog.
    driver.devices[1].desc.dpcTriCaps.dwRasterCaps &= ~(D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT);
    Enumerate({driver});
    // The saved texturing value 3 is not kept. With anisotropy unavailable, linear mipmaps are
    // checked and Texturing ends at 0.
    Save({800, 600, 32, 0, 3, 0, NORMAL_PRIORITY_CLASS, 0, 0, 0});
    Open([](DialogSession &session) {
        EXPECT_TRUE(session.Checked(kLinearMipmapsButton));
        EXPECT_FALSE(session.Enabled(kAnisotropicButton));
        // Clicking a disabled control returns false and changes nothing.
        EXPECT_FALSE(session.Click(kAnisotropicButton));
        EXPECT_FALSE(session.Enabled(kAntialiasBox));
    });
    EXPECT_EQ(TheDisplay.AnisotropyAvailable, 0u);
    EXPECT_EQ(TheDisplay.AntialiasAvailable, 0u);
    EXPECT_EQ(TheDisplay.Texturing, 0);
}

TEST_F(SetupDialog, OnlyTheClassicModeSizesAreOffered)
{
    FakeDriver driver = FakeDriver::Primary();
    // Of these five sizes, 1152 x 864 and 1280 x 1024 are left out. The others keep their
    // enumeration order, with 320 x 240 last.
    driver.modes = {FakeMode(640, 480, 32), FakeMode(1152, 864, 32), FakeMode(1280, 1024, 32),
                    FakeMode(1600, 1200, 32), FakeMode(320, 240, 32)};
    Enumerate({driver});
    Open([](DialogSession &session) {
        EXPECT_THAT(session.Items(kModeList),
                    ElementsAre("640 x 480 x 32 bpp", "1600 x 1200 x 32 bpp", "320 x 240 x 32 bpp"));
        EXPECT_EQ(session.Selection(kModeList), 0) << "no 800x600: the first offered mode is shown chosen";
    });
    // OK applies the first offered mode, so the host's 800 x 600 gives way to 640 x 480.
    EXPECT_EQ(TheDisplay.Width, 640);
}

TEST_F(SetupDialog, OkTakesAndSavesEveryChoice)
{
    FakeDriver driver = FakeDriver::Primary();
    driver.devices = {FakeDevice::Capable(), RasterOnlyDevice()};
    Enumerate({driver});
    Open([](DialogSession &session) {
        // Rows are picked by their item data. Priority data 1 is expected to come out as
        // HIGH_PRIORITY_CLASS.
        session.SelectItemData(kDeviceList, 0);
        session.SelectItemData(kModeList, 2); // 1024 x 768
        session.SelectItemData(kPriorityList, 1);
        session.Click(kPointSamplingButton);
        session.Click(kShowFpsBox);
        session.Click(kAntialiasBox);
        // Clicking OK inside look ends the session with result 0, so Open's own OK click is
        // skipped.
        session.Click(kOkButton);
        EXPECT_TRUE(session.Ended());
        EXPECT_EQ(session.Result(), 0);
    });
    EXPECT_EQ(TheDisplay.Driver, &DeviceTable[0]);
    EXPECT_EQ(DeviceTable[0].ChosenModeIndex, 2u);
    EXPECT_EQ(DeviceTable[0].ChosenFormatIndex, 0u);
    // The chosen format is the first format of the T&L device, whose red mask is 0xFF0000.
    EXPECT_EQ(TheDisplay.ChosenTextureFormat.dwRBitMask, 0xFF0000u);
    EXPECT_EQ(TheDisplay.Width, 1024);
    EXPECT_EQ(TheDisplay.Height, 768);
    EXPECT_EQ(TheDisplay.BitsPerPixel, 32);
    EXPECT_EQ(TheDisplay.TextureDepth, 32);
    // Point sampling is stored as Texturing 2.
    EXPECT_EQ(TheDisplay.Texturing, 2);
    EXPECT_EQ(TheDisplay.ShowFps, 1);
    EXPECT_EQ(TheDisplay.AntialiasEnabled, 1u);
    EXPECT_EQ(TheDisplay.PriorityClass, HIGH_PRIORITY_CLASS);
    EXPECT_EQ(ChosenSoundDevice, 0u);

    // OK also saves every choice, so reading the settings back must succeed and give the same
    // values.
    DisplaySettings saved{};
    ASSERT_TRUE(LoadSettings(saved));
    EXPECT_EQ(saved.width, 1024);
    EXPECT_EQ(saved.height, 768);
    EXPECT_EQ(saved.bitsPerPixel, 32);
    EXPECT_EQ(saved.textureFormat, 0);
    EXPECT_EQ(saved.texturing, 2);
    EXPECT_EQ(saved.showFps, 1);
    EXPECT_EQ(saved.priorityClass, HIGH_PRIORITY_CLASS);
    EXPECT_EQ(saved.device, 0);
    EXPECT_EQ(saved.mode, 2);
    EXPECT_EQ(saved.soundDevice, 0u);
}

TEST_F(SetupDialog, PickingAnotherDeviceListsThatDevicesModesAndFormats)
{
    FakeDriver first = FakeDriver::Primary();
    // The second adapter has only two modes, and its device gets two 32-bit formats: 8:8:8 and
    // 10:10:10 masks.
    FakeDriver second = FakeDriver::Secondary({9, 9, 9, {9}}, "Second Adapter");
    second.modes = {FakeMode(320, 240, 32), FakeMode(800, 600, 32)};
    second.devices[0].textureFormats = {RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0),
                                        RgbPixelFormat(32, 0x3FF00000, 0xFFC00, 0x3FF, 0)};
    Enumerate({first, second});
    Open([](DialogSession &session) {
        session.SelectItemData(kDeviceList, 1);
        EXPECT_THAT(session.Items(kModeList), ElementsAre("320 x 240 x 32 bpp", "800 x 600 x 32 bpp"));
        // The new device offers 800 x 600, so switching devices keeps the mode that was chosen
        // before.
        EXPECT_EQ(SelectedText(session, kModeList), "800 x 600 x 32 bpp") << "the same mode as before";
        EXPECT_THAT(session.Items(kTextureFormatList), ElementsAre("32 bpp - (8:8:8)", "32 bpp - (10:10:10)"));
        // The format list is refilled for the new device, and its last (10:10:10) format is
        // preselected.
        EXPECT_EQ(session.Selection(kTextureFormatList), 1);
        // After the device change, OK applies 320 x 240 on device 1 and keeps format index 1.
        session.SelectItemData(kModeList, 0);
    });
    EXPECT_EQ(TheDisplay.Driver, &DeviceTable[1]);
    EXPECT_EQ(TheDisplay.Width, 320);
    EXPECT_EQ(DeviceTable[1].ChosenFormatIndex, 1u);
}

TEST_F(SetupDialog, OkWithAnEmptyModeListWaitsAndEscapeDoesNothing)
{
    FakeDriver first = FakeDriver::Primary();
    // The first adapter's only mode is one the dialog leaves out, so its mode list is empty.
    first.modes = {FakeMode(1152, 864, 32)};
    FakeDriver second = FakeDriver::Secondary({9, 9, 9, {9}}, "Second Adapter");
    Enumerate({first, second});
    Open([](DialogSession &session) {
        EXPECT_TRUE(session.Items(kModeList).empty());
        // With no mode to apply, neither OK nor Escape ends the dialog.
        session.Click(kOkButton);
        EXPECT_FALSE(session.Ended());
        session.PressEscape();
        EXPECT_FALSE(session.Ended());
        // The second adapter offers usable modes, so Enter then acts as OK and ends the session.
        session.SelectItemData(kDeviceList, 1);
        session.PressEnter();
        EXPECT_TRUE(session.Ended());
    });
    EXPECT_EQ(TheDisplay.Driver, &DeviceTable[1]);
}

TEST_F(SetupDialog, ScriptSystemCaptionEndsWithALineBreak)
{
    config.ScriptSystem = 1;
    Open([](DialogSession &session) { EXPECT_EQ(session.Caption(), "VeltraDX7 Script System: Fake Demo\n"); });
    // longTitle must outlive the Open call below, because config.Title only points at its
    // characters.
    std::string longTitle(200, 'T');
    config.Title = longTitle.data();
    // Each Open installs a fresh presenter. A 200-character title is expected to be cut, giving a
    // caption of 111 characters.
    Open([](DialogSession &session) { EXPECT_EQ(session.Caption().size(), 111u); });
}

TEST_F(SetupDialog, IsCentredOnTheDesktopAndKeptOnTop)
{
    Open([](DialogSession &session) {
        RECT desktop{}, dialog{};
        GetClientRect(GetDesktopWindow(), &desktop);
        GetWindowRect(session.Handle(), &dialog);
        // Uses integer division. For example, a desktop 1024 wide and a dialog 414 wide give left
        // = 610 / 2 = 305.
        EXPECT_EQ(dialog.left, (desktop.right - (dialog.right - dialog.left)) / 2);
        EXPECT_EQ(dialog.top, (desktop.bottom - (dialog.bottom - dialog.top)) / 2);
        EXPECT_TRUE(session.Handle()->topmost);
    });
}

TEST_F(SetupDialog, CreditAndContactLinesAreShown)
{
    Open([](DialogSession &session) {
        EXPECT_FALSE(session.Text(kCreditLine).empty());
        EXPECT_FALSE(session.Text(kContactLine).empty());
        EXPECT_EQ(session.Text(kShowFpsBox), "Show FPS");
        EXPECT_EQ(session.Text(kAnisotropicButton), "Anisotropic Filtering And Mipmapping");
    });
}

TEST_F(SetupDialog, CancelEndsTheProcessWithStatusOne)
{
    // Cancel ends the process with status 1, so the call runs inside EXPECT_EXIT's child process.
    // The empty pattern accepts any stderr.
    SetDialogPresenterForTesting([](DialogSession &session) { session.Click(kCancelButton); });
    EXPECT_EXIT(ShowSetupDialog(), testing::ExitedWithCode(1), "");
}

TEST_F(SetupDialog, ADialogThatCannotBeShownIsFatal)
{
    // A presenter that returns without ending the session counts as a dialog that could not be
    // shown: exit status 1, with the message on stderr.
    SetDialogPresenterForTesting([](DialogSession &) {});
    EXPECT_EXIT(ShowSetupDialog(), testing::ExitedWithCode(1), "Can't Make Dialog Box");
}

TEST_F(SetupDialog, AMissingListIsFatalWhenFilling)
{
    // This template holds OK and four drop-down lists but no priority list, and none of the other
    // buttons and boxes.
    const DialogControlTemplate controls[] = {
        {kOkButton, DialogControlKind::DefaultPushButton, "OK", 150, 150, 55, 15},
        {kDeviceList, DialogControlKind::DropDownList, "", 0, 90, 205, 100},
        {kModeList, DialogControlKind::DropDownList, "", 0, 115, 100, 100},
        {kSoundList, DialogControlKind::DropDownList, "", 0, 65, 205, 100},
        {kTextureFormatList, DialogControlKind::DropDownList, "", 105, 115, 100, 100},
    };
    // Registers the template under resource id 900 for the module, so DialogBoxParamA below can
    // build the dialog from it.
    RegisterDialogTemplate(TheDisplay.ModuleInstance, 900, {"", 80, 80, 207, 168, controls, std::size(controls)});
    // Runs SetupDialogProc directly through DialogBoxParamA instead of ShowSetupDialog. Filling
    // the lists fails during initialization, and the process exits with status 1.
    EXPECT_EXIT(DialogBoxParamA(TheDisplay.ModuleInstance, MAKEINTRESOURCEA(900), nullptr, SetupDialogProc, 0),
                testing::ExitedWithCode(1), "Can't Init DialogBox");
}
