/*
 * Runs the modal setup dialog from an in-memory template and turns the user's picks into Engine
 * state and saved settings. On WM_INITDIALOG the saved settings are loaded over the Engine's
 * defaults, a device and mode are preselected and the lists are filled. Each list entry carries,
 * as item data, the table index it stands for. Picking another device refills only that device's
 * mode and format lists. OK reads the controls back, writes the Engine and the store and closes
 * the dialog, while Cancel ends the process; the file-level setup record carries the current
 * device and mode between these messages.
 */
#include "display/SetupDialog.h"

#include "base/FatalError.h"
#include "base/ProcessEnd.h"
#include "display/DeviceTable.h"
#include "display/DisplayState.h"
#include "display/Settings.h"
#include "platform/win/Dialog.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The four filtering radio buttons have the consecutive IDs 1008 to 1011, which CheckRadioButton
// in InitDialog uses as a range.
const DialogControlTemplate kSetupControls[] = {
    {kOkButton, DialogControlKind::DefaultPushButton, "OK", 150, 150, 55, 15},
    {kCancelButton, DialogControlKind::PushButton, "Cancel", 0, 150, 55, 16},
    {kTexturingGroup, DialogControlKind::GroupBox, "Texturing Method", 0, 0, 140, 55},
    {kLinearNoMipmapsButton, DialogControlKind::AutoRadioButton, "Linear Filtering Without Mipmapping", 5, 20, 125, 8},
    {kLinearMipmapsButton, DialogControlKind::AutoRadioButton, "Linear Filtering And Mipmapping", 5, 30, 120, 8},
    {kPointSamplingButton, DialogControlKind::AutoRadioButton, "Point Sampling Without Mipmapping", 5, 10, 125, 8},
    {kDeviceLabel, DialogControlKind::LeftText, "Rendering Device", 0, 80, 80, 8},
    {kModeLabel, DialogControlKind::LeftText, "Display Mode", 0, 105, 65, 8},
    {kSoundLabel, DialogControlKind::LeftText, "Sound Device", 0, 55, 80, 8},
    {kCreditLine, DialogControlKind::CenteredText, "VeltraDX7 - a real-time 3-D demo engine", 10, 130, 185, 8},
    {kDeviceList, DialogControlKind::DropDownList, "", 0, 90, 205, 100},
    {kModeList, DialogControlKind::DropDownList, "", 0, 115, 100, 100},
    {kSoundList, DialogControlKind::DropDownList, "", 0, 65, 205, 100},
    {kPriorityList, DialogControlKind::DropDownList, "", 145, 40, 60, 100},
    {kPriorityLabel, DialogControlKind::LeftText, "Priority Level", 145, 30, 45, 8},
    {kContactLine, DialogControlKind::CenteredText, "Start the demo with -setup to choose again", 10, 140, 185, 8},
    {kShowFpsBox, DialogControlKind::AutoCheckBox, "Show FPS", 145, 5, 45, 8},
    {kTextureFormatList, DialogControlKind::DropDownList, "", 105, 115, 100, 100},
    {kTextureFormatLabel, DialogControlKind::LeftText, "Texture Format", 105, 105, 65, 8},
    {kAntialiasBox, DialogControlKind::AutoCheckBox, "FSAA", 145, 15, 35, 10},
    {kAnisotropicButton, DialogControlKind::AutoRadioButton, "Anisotropic Filtering And Mipmapping", 5, 40, 130, 10},
};

// The dialog's working values.
struct SetupState {
    // Index into DeviceTable of the device whose lists are shown.
    int32_t device;
    // Index into that device's Modes, not a position in the mode list.
    int32_t mode;
    uint32_t sound;
    // Whether LoadSettings found a key with a valid device index. It decides between the saved
    // choices and a hardware-based preselection.
    bool settingsFound;
};
SetupState setup;

constexpr size_t kLongestListText = 79;

struct ModeSize {
    DWORD width, height;
};
// The sizes the mode list offers; other sizes are not shown.
constexpr ModeSize kOfferedSizes[] = {{640, 480}, {320, 240}, {400, 300}, {512, 384},
                                      {800, 600}, {1280, 960}, {1600, 1200}, {1024, 768}};

// Only membership matters, so the order of kOfferedSizes does not affect the list, which follows
// the device's own mode order.
bool IsOfferedSize(const DDSURFACEDESC2 &mode)
{
    for (const ModeSize &size : kOfferedSizes)
        if (mode.dwWidth == size.width && mode.dwHeight == size.height)
            return true;
    return false;
}

LRESULT Send(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

// Adds text with its item data and returns the new entry's position.
LRESULT AddItem(HWND dialog, int id, const char *text, LPARAM data)
{
    // The item data holds the table index, so later lookups never depend on where the entry landed
    // in the list.
    LRESULT position = Send(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    Send(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(position), data);
    return position;
}

// Selects the entry whose item data is data; when none has it, the first
// entry, so that a list with entries always shows a choice.
void SelectData(HWND dialog, int id, LPARAM data)
{
    // A linear search by item data: data 7 among entries holding 0, 2 and 7 selects position 2.
    LRESULT count = Send(dialog, id, CB_GETCOUNT);
    for (LRESULT position = 0; position < count; ++position)
        if (Send(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(position)) == data) {
            Send(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(position));
            return;
        }
    if (count > 0)
        Send(dialog, id, CB_SETCURSEL, 0);
}

// The item data of the selected entry, or CB_ERR when nothing is selected.
LRESULT SelectedData(HWND dialog, int id)
{
    LRESULT position = Send(dialog, id, CB_GETCURSEL);
    return position == CB_ERR ? CB_ERR : Send(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(position));
}

long CountBits(DWORD mask)
{
    // Counts the set bits of a channel mask, so a red mask of 0xF800 counts 5 and a 5-6-5 format
    // reads "16 bpp - (5:6:5)".
    return std::popcount(mask);
}

// The last mode of record with that size and depth, or fallback.
int32_t FindMode(const DriverRecord &record, DWORD width, DWORD height, DWORD bits, int32_t fallback)
{
    // Later matches overwrite earlier ones, so with 640x480x16 at indices 3 and 7 the result is 7.
    // With no match, fallback comes back unchanged.
    int32_t found = fallback;
    for (uint32_t i = 0; i < record.ModeCount; ++i) {
        const DDSURFACEDESC2 &mode = record.Modes[i];
        if (mode.dwWidth == width && mode.dwHeight == height && mode.ddpfPixelFormat.dwRGBBitCount == bits)
            found = static_cast<int32_t>(i);
    }
    return found;
}

uint32_t LastThirtyTwoBitFormat(const DriverRecord &record)
{
    uint32_t found = 0;
    for (uint32_t i = 0; i < record.TextureFormatCount; ++i)
        if (record.TextureFormats[i].dwRGBBitCount == 32)
            found = i;
    return found;
}

// "<name> on <adapter description>", cut to the 79 characters of a list text.
std::string DeviceText(const DriverRecord &record)
{
    // strnlen bounds the read to the array, so a name filling all 40 bytes without a terminator is
    // cut at the array's end.
    std::string text(record.Name, strnlen(record.Name, sizeof record.Name));
    text += " on ";
    text.append(record.Identifier.szDescription,
                strnlen(record.Identifier.szDescription, sizeof record.Identifier.szDescription));
    text.resize(std::min<size_t>(text.size(), kLongestListText));
    return text;
}

// The mode and texture-format lists of one device.
void FillDeviceLists(HWND dialog, const DriverRecord &record, int32_t modeIndex)
{
    char text[80];
    Send(dialog, kModeList, CB_RESETCONTENT);
    Send(dialog, kTextureFormatList, CB_RESETCONTENT);
    // Modes of sizes outside kOfferedSizes are skipped, so item data can jump: with mode 1 not
    // offered, positions 0, 1 and 2 hold data 0, 2 and 3.
    for (uint32_t i = 0; i < record.ModeCount; ++i) {
        const DDSURFACEDESC2 &mode = record.Modes[i];
        if (!IsOfferedSize(mode))
            continue;
        std::snprintf(text, sizeof text, "%ld x %ld x %ld bpp", static_cast<long>(mode.dwWidth),
                      static_cast<long>(mode.dwHeight), static_cast<long>(mode.ddpfPixelFormat.dwRGBBitCount));
        AddItem(dialog, kModeList, text, static_cast<LPARAM>(i));
    }
    // A modeIndex that was filtered out, or is out of range, falls back to the first listed mode.
    SelectData(dialog, kModeList, modeIndex);
    for (uint32_t i = 0; i < record.TextureFormatCount; ++i) {
        const DDPIXELFORMAT &format = record.TextureFormats[i];
        std::snprintf(text, sizeof text, "%ld bpp - (%ld:%ld:%ld)", static_cast<long>(format.dwRGBBitCount),
                      CountBits(format.dwRBitMask), CountBits(format.dwGBitMask), CountBits(format.dwBBitMask));
        AddItem(dialog, kTextureFormatList, text, static_cast<LPARAM>(i));
    }
    SelectData(dialog, kTextureFormatList, static_cast<LPARAM>(record.ChosenFormatIndex));
}

// Availability of anisotropic filtering and antialiasing on every listed device.
void CheckFeatureAvailability()
{
    // Both start available, and any one device without a capability turns it off for all. With no
    // devices both stay on.
    TheDisplay.AnisotropyAvailable = 1;
    TheDisplay.AntialiasAvailable = 1;
    for (uint32_t i = 0; i < DeviceCount; ++i) {
        DWORD raster = DeviceTable[i].DeviceDesc.dpcTriCaps.dwRasterCaps;
        if ((raster & D3DPRASTERCAPS_ANISOTROPY) == 0)
            TheDisplay.AnisotropyAvailable = 0;
        if ((raster & D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT) == 0)
            TheDisplay.AntialiasAvailable = 0;
    }
}

void SetCaption(HWND dialog)
{
    const ConfigureVLDX7 *config = TheDisplay.Config;
    const char *title = config != nullptr && config->Title != nullptr ? config->Title : "";
    char caption[112];
    // Only a configuration whose ScriptSystem is 1 gets the prefixed caption; other configurations
    // show the bare title.
    if (config != nullptr && config->ScriptSystem == 1) {
        std::snprintf(caption, sizeof caption, "VeltraDX7 Script System: %s\n", title);
        SetWindowTextA(dialog, caption);
    } else {
        SetWindowTextA(dialog, title);
    }
}

int TexturingButton(uint8_t texturing)
{
    // Texturing values are 0 for linear with mipmaps, 1 for linear without, 2 for point sampling
    // and 3 for anisotropic. Both 2 and any value above 3 select point sampling.
    switch (texturing) {
    case 0:
        return kLinearMipmapsButton;
    case 1:
        return kLinearNoMipmapsButton;
    case 3:
        return kAnisotropicButton;
    default:
        return kPointSamplingButton;
    }
}

uint8_t CheckedTexturing(HWND dialog)
{
    if (IsDlgButtonChecked(dialog, kLinearMipmapsButton) == BST_CHECKED)
        return 0;
    if (IsDlgButtonChecked(dialog, kLinearNoMipmapsButton) == BST_CHECKED)
        return 1;
    if (IsDlgButtonChecked(dialog, kAnisotropicButton) == BST_CHECKED)
        return 3;
    // With no other button checked the result is 2, point sampling, which matches
    // TexturingButton's default.
    return 2;
}

// The device preselected when nothing was saved: the first with hardware
// transform and lighting, else the first with hardware rasterization.
int32_t FirstHardwareDevice()
{
    for (uint32_t i = 0; i < DeviceCount; ++i)
        if (DeviceTable[i].HardwareTnL != 0)
            return static_cast<int32_t>(i);
    for (uint32_t i = 0; i < DeviceCount; ++i)
        if (DeviceTable[i].HardwareRasterization != 0)
            return static_cast<int32_t>(i);
    return 0;
}

bool HasLists(HWND dialog)
{
    for (int id : {kDeviceList, kModeList, kSoundList, kTextureFormatList})
        if (GetDlgItem(dialog, id) == nullptr)
            return false;
    return true;
}

INT_PTR InitDialog(HWND dialog)
{
    CheckFeatureAvailability();
    // Defaults go into the Engine before its snapshot, so any value the store lacks stays at
    // texturing 0, no frame-rate line and normal priority. Width, height and depth remain the
    // host's preferred mode.
    TheDisplay.Texturing = 0;
    TheDisplay.ShowFps = 0;
    TheDisplay.PriorityClass = NORMAL_PRIORITY_CLASS;
    CenterWindow(dialog);

    DisplaySettings settings = SettingsFromEngine();
    setup.settingsFound = LoadSettings(settings);
    StoreInEngine(settings);
    // The unsigned comparison sends negative and too-large saved indices to device 0.
    setup.device = static_cast<uint32_t>(settings.device) < DeviceCount ? settings.device : 0;
    setup.mode = settings.mode;
    setup.sound = settings.soundDevice;
    SetCaption(dialog);

    // A saved anisotropic choice drops to linear with mipmaps when some device cannot filter
    // anisotropically, since that button gets disabled.
    if (TheDisplay.Texturing == 3 && TheDisplay.AnisotropyAvailable == 0)
        TheDisplay.Texturing = 0;
    // The range 1008 to 1011 covers all four filtering buttons, so checking one clears the other
    // three.
    CheckRadioButton(dialog, kLinearNoMipmapsButton, kAnisotropicButton, TexturingButton(TheDisplay.Texturing));
    if (TheDisplay.AnisotropyAvailable == 0)
        EnableWindow(GetDlgItem(dialog, kAnisotropicButton), FALSE);
    if (TheDisplay.ShowFps == 1)
        CheckDlgButton(dialog, kShowFpsBox, BST_CHECKED);
    if (TheDisplay.AntialiasAvailable == 0)
        EnableWindow(GetDlgItem(dialog, kAntialiasBox), FALSE);

    if (!HasLists(dialog))
        return FALSE;
    setup.sound = 0;
    if (!setup.settingsFound)
        setup.device = FirstHardwareDevice();
    DriverRecord &record = DeviceTable[setup.device];
    // A mode matching the Engine's width, height and depth wins over the saved mode index, which
    // serves only as the fallback. A saved 1024x768x32 therefore finds its index again even if the
    // device lists its modes in another order.
    setup.mode = FindMode(record, TheDisplay.Width, TheDisplay.Height, TheDisplay.BitsPerPixel, setup.mode);
    // FillDeviceLists selects this index in the texture-format list.
    record.ChosenFormatIndex = setup.settingsFound ? settings.textureFormat : LastThirtyTwoBitFormat(record);
    FillSetupLists(dialog, setup.device, setup.mode, 0);
    return TRUE;
}

// Another rendering device picked: its own modes and formats are listed, the
// mode of the same size and depth as before (else the first) and the last
// 32-bit format selected, so that the chosen indices always fit the device.
void DeviceChanged(HWND dialog)
{
    LRESULT device = SelectedData(dialog, kDeviceList);
    if (device == CB_ERR || static_cast<uint64_t>(device) >= DeviceCount)
        return;
    DriverRecord &record = DeviceTable[device];
    LRESULT mode = SelectedData(dialog, kModeList);
    int32_t modeIndex = 0;
    if (mode != CB_ERR && setup.device >= 0) {
        // The mode list still holds the old device's entries here, so its item data indexes the
        // previous device's Modes. For that reason setup.device is updated only afterwards.
        const DDSURFACEDESC2 &previous = DeviceTable[setup.device].Modes[mode];
        // Fallback 0 is the new device's first mode. If that size is not offered, SelectData picks
        // the first listed entry instead.
        modeIndex = FindMode(record, previous.dwWidth, previous.dwHeight, previous.ddpfPixelFormat.dwRGBBitCount, 0);
    }
    setup.device = static_cast<int32_t>(device);
    record.ChosenFormatIndex = LastThirtyTwoBitFormat(record);
    FillDeviceLists(dialog, record, modeIndex);
}

uint32_t PriorityFromList(LRESULT data)
{
    // Data 0, 1 and 2 follow the order "Real-Time", "High", "Normal" in FillSetupLists. CB_ERR and
    // any other value give normal priority.
    if (data == 0)
        return REALTIME_PRIORITY_CLASS;
    if (data == 1)
        return HIGH_PRIORITY_CLASS;
    return NORMAL_PRIORITY_CLASS;
}

// OK: takes the choices, saves them and closes the dialog. Nothing happens
// while the device, mode or texture-format list has no selection.
void Confirm(HWND dialog)
{
    LRESULT device = SelectedData(dialog, kDeviceList);
    LRESULT format = SelectedData(dialog, kTextureFormatList);
    LRESULT mode = SelectedData(dialog, kModeList);
    if (device == CB_ERR || format == CB_ERR || mode == CB_ERR)
        return;
    DriverRecord &record = DeviceTable[device];
    // The chosen mode and format indices are stored on this record, so they travel with the Driver
    // pointer.
    TheDisplay.Driver = &record;
    TheDisplay.ChosenTextureFormat = record.TextureFormats[format];
    record.ChosenFormatIndex = static_cast<uint32_t>(format);
    record.ChosenModeIndex = static_cast<uint32_t>(mode);
    LRESULT sound = SelectedData(dialog, kSoundList);
    ChosenSoundDevice = sound == CB_ERR ? 0 : static_cast<uint32_t>(sound);
    TheDisplay.PriorityClass = PriorityFromList(SelectedData(dialog, kPriorityList));
    TheDisplay.Texturing = CheckedTexturing(dialog);
    TheDisplay.ShowFps = IsDlgButtonChecked(dialog, kShowFpsBox) == BST_CHECKED ? 1 : 0;
    TheDisplay.AntialiasEnabled = IsDlgButtonChecked(dialog, kAntialiasBox) == BST_CHECKED ? 1 : 0;

    const DDSURFACEDESC2 &chosenMode = record.Modes[mode];
    // The mode's size and depth go into the Engine before SettingsFromEngine below, so the saved
    // Width, Height and BitsDepth match the chosen mode.
    TheDisplay.Width = static_cast<uint16_t>(chosenMode.dwWidth);
    TheDisplay.Height = static_cast<uint16_t>(chosenMode.dwHeight);
    TheDisplay.BitsPerPixel = static_cast<uint16_t>(chosenMode.ddpfPixelFormat.dwRGBBitCount);
    TheDisplay.TextureDepth = static_cast<uint16_t>(record.TextureFormats[format].dwRGBBitCount);

    DisplaySettings settings = SettingsFromEngine();
    settings.textureFormat = static_cast<uint16_t>(format);
    settings.device = static_cast<int32_t>(device);
    settings.mode = static_cast<int32_t>(mode);
    settings.soundDevice = ChosenSoundDevice;
    SaveSettings(settings);
    EndDialog(dialog, 0);
}

INT_PTR Command(HWND dialog, WPARAM wParam)
{
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    if (id == kOkButton && code == BN_CLICKED) {
        Confirm(dialog);
        return TRUE;
    }
    if (id == kCancelButton && code == BN_CLICKED) {
        EndDialog(dialog, 0);
        EndProcessWithFailure();
    }
    if (id == kDeviceList && code == CBN_SELCHANGE)
        DeviceChanged(dialog);
    return FALSE;
}

} // namespace

void ShowSetupDialog()
{
    // The template must be registered under resource 101 before DialogBoxParamA looks it up by
    // that ID.
    RegisterDialogTemplate(TheDisplay.ModuleInstance, kSetupDialogResource,
                           {"", 80, 80, 207, 168, kSetupControls, std::size(kSetupControls)});
    // DialogBoxParamA gives -1 only when the dialog cannot be created; OK and Cancel both end it
    // with 0.
    if (DialogBoxParamA(TheDisplay.ModuleInstance, MAKEINTRESOURCEA(kSetupDialogResource), TheDisplay.Window,
                        SetupDialogProc, 0) == -1)
        FatalError("Can't Make Dialog Box");
}

INT_PTR SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return InitDialog(dialog);
    case WM_COMMAND:
        return Command(dialog, wParam);
    default:
        return FALSE;
    }
}

void FillSetupLists(HWND dialog, int32_t deviceIndex, int32_t modeIndex, uint32_t soundIndex)
{
    // Missing device, mode, sound or priority lists are fatal here, unlike InitDialog's own check,
    // which only returns.
    for (int id : {kDeviceList, kModeList, kSoundList, kPriorityList})
        if (GetDlgItem(dialog, id) == nullptr)
            FatalError("Can't Init DialogBox");
    for (int id : {kDeviceList, kModeList, kSoundList, kTextureFormatList})
        Send(dialog, id, CB_RESETCONTENT);

    for (uint32_t i = 0; i < SoundDeviceCount; ++i)
        AddItem(dialog, kSoundList, SoundDeviceNames[i], static_cast<LPARAM>(i));
    SelectData(dialog, kSoundList, static_cast<LPARAM>(soundIndex));

    const char *priorities[] = {"Real-Time", "High", "Normal"};
    // Each new entry is selected in turn, so "Normal", added last, is left selected.
    for (LPARAM level = 0; level < 3; ++level) {
        LRESULT position = AddItem(dialog, kPriorityList, priorities[level], level);
        Send(dialog, kPriorityList, CB_SETCURSEL, static_cast<WPARAM>(position));
    }

    for (uint32_t i = 0; i < DeviceCount; ++i)
        AddItem(dialog, kDeviceList, DeviceText(DeviceTable[i]).c_str(), static_cast<LPARAM>(i));
    // With an out-of-range device index the device list stays unselected, and the mode and format
    // lists stay empty after the reset above. OK then does nothing until a device is picked.
    if (deviceIndex < 0 || static_cast<uint32_t>(deviceIndex) >= DeviceCount)
        return;
    SelectData(dialog, kDeviceList, deviceIndex);
    FillDeviceLists(dialog, DeviceTable[deviceIndex], modeIndex);
}

void CenterWindow(HWND window)
{
    RECT area{}, rect{};
    GetClientRect(GetDesktopWindow(), &area);
    GetWindowRect(window, &rect);
    // Each axis takes half the size difference: a 1024-wide desktop and a 400-wide window give x =
    // 312. A window larger than the desktop gets a negative offset.
    int x = ((area.right - area.left) - (rect.right - rect.left)) / 2;
    int y = ((area.bottom - area.top) - (rect.bottom - rect.top)) / 2;
    // SWP_NOSIZE keeps the current size, so the zero width and height are ignored.
    SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
}
