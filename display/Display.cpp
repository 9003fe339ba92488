/*
 * Runs display start-up in two phases. ChooseDisplayMode lists the devices and sound devices,
 * takes the user's choice from saved settings or the setup dialog, and derives size and depths
 * from the chosen mode. CreateDisplay then builds DirectDraw, the flipping chain with its
 * z-buffer, the device, the optional render targets and the viewport. Each step returns a
 * StartupError and stops at the first failure, which ReportStartupError turns into a fatal
 * message. All objects live in TheDisplay, so later steps read what earlier ones stored there, and
 * CreateEngineWindow must run first because the window is shown and used for cooperation.
 */
#include "display/Display.h"

#include "base/FatalError.h"
#include "display/DeviceTable.h"
#include "display/DisplayState.h"
#include "display/Settings.h"
#include "display/SetupDialog.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Pairs a failure code with its fatal message.
struct StartupErrorText {
    StartupError error;
    const char *message;
};

// Every code except None has an entry; StartupErrorMessage searches the table in order.
constexpr StartupErrorText kStartupErrorTexts[] = {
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

constexpr char kNoRenderToTexture[] =
    "Your 3d Card Doesn't Support Rendering To Texture!!!\n"
    "The Demo Will Be Working But You Can't See All Effects On This 3d Card.\n"
    "So Better Watch This Demo On Real 3d Card,\n"
    " Before Start To Talk About This Demo\n";

// Null for None or any code without an entry, which ReportStartupError takes as nothing to report.
const char *StartupErrorMessage(StartupError error)
{
    for (const StartupErrorText &entry : kStartupErrorTexts)
        if (entry.error == error)
            return entry.message;
    return nullptr;
}

bool StartsWithSetupSwitch(const char *commandLine)
{
    // Only a prefix is compared, so "-setup" followed by anything else also matches.
    return commandLine != nullptr && std::strncmp(commandLine, "-setup", 6) == 0;
}

// Takes the saved choices when they fit this machine's devices: a device,
// mode, texture format and sound device each within its list. The other
// saved values reach the Engine in any case.
bool UseSavedSettings()
{
    // Starts from the Engine's current values so that those LoadSettings leaves alone keep them;
    // they are stored back even when no settings were found.
    DisplaySettings settings = SettingsFromEngine();
    bool found = LoadSettings(settings);
    StoreInEngine(settings);
    if (!found)
        return false;
    DriverRecord &record = DeviceTable[settings.device];
    // Any index past its list rejects the saved choice, and the setup dialog is shown instead.
    if (static_cast<uint32_t>(settings.mode) >= record.ModeCount ||
        settings.textureFormat >= record.TextureFormatCount || settings.soundDevice >= SoundDeviceCount)
        return false;
    TheDisplay.Driver = &record;
    record.ChosenModeIndex = static_cast<uint32_t>(settings.mode);
    record.ChosenFormatIndex = settings.textureFormat;
    // A copy of the chosen format, later matched against the real device's formats by
    // MatchTextureFormat.
    TheDisplay.ChosenTextureFormat = record.TextureFormats[settings.textureFormat];
    ChosenSoundDevice = settings.soundDevice;
    return true;
}

void ChooseDisplay()
{
    const ConfigureVLDX7 &config = *TheDisplay.Config;
    // Short-circuit order: a forced setup or the -setup switch skips loading the saved settings,
    // and the dialog also appears when those settings don't fit.
    if (config.ForceSetup == 1 || StartsWithSetupSwitch(config.CommandLine) || !UseSavedSettings())
        ShowSetupDialog();
}

// Every surface description is built in TheDisplay.SurfaceDesc; DirectDraw requires it zeroed with
// dwSize set before each use.
DDSURFACEDESC2 &ClearedSurfaceDesc()
{
    std::memset(&TheDisplay.SurfaceDesc, 0, sizeof TheDisplay.SurfaceDesc);
    TheDisplay.SurfaceDesc.dwSize = sizeof TheDisplay.SurfaceDesc;
    return TheDisplay.SurfaceDesc;
}

// A 512x512 surface with the given format and caps, built in the shared surface description.
HRESULT CreateSquareSurface(const DDPIXELFORMAT &format, DWORD caps, IDirectDrawSurface7 **surface)
{
    DDSURFACEDESC2 &desc = ClearedSurfaceDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = 512;
    desc.dwHeight = 512;
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = caps;
    return TheDisplay.DirectDraw->CreateSurface(&desc, surface, nullptr);
}

// Fills a new surface with zero bytes (black) through a lock, so that what
// the video memory held before never shows. A surface that cannot be locked
// is left as it is.
void ClearToBlack(IDirectDrawSurface7 *surface)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr)))
        return;
    // For a 512-wide 32-bit surface, 512 * 4 = 2048 bytes per row; capping at the pitch keeps each
    // memset inside its row, and a negative pitch gives 0, so nothing is written.
    const size_t pixelBytes = static_cast<size_t>(desc.dwWidth) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
    const size_t rowBytes = std::min(pixelBytes, static_cast<size_t>(std::max<LONG>(desc.lPitch, 0)));
    auto *row = static_cast<uint8_t *>(desc.lpSurface);
    // Rows advance by the pitch, which may be wider than the pixels.
    for (DWORD y = 0; y < desc.dwHeight; ++y, row += desc.lPitch)
        std::memset(row, 0, rowBytes);
    surface->Unlock(nullptr);
}

StartupError ChooseZBufferDepth()
{
    // Every mode in the device table is 32-bit, so a mode chosen from it passes this check.
    if (TheDisplay.BitsPerPixel != 32)
        return StartupError::ZBufferFormatChoice;
    DWORD depths = TheDisplay.Driver->DeviceDesc.dwDeviceZBufferBitDepth;
    // The deepest depth the device offers wins, 32 over 24; a device with neither fails.
    if ((depths & DDBD_32) != 0)
        TheDisplay.ZBufferDepth = 32;
    else if ((depths & DDBD_24) != 0)
        TheDisplay.ZBufferDepth = 24;
    else
        return StartupError::ZBufferFormatChoice;
    return StartupError::None;
}

StartupError CreateFullScreenDisplay()
{
    DriverRecord &record = *TheDisplay.Driver;
    void *object = nullptr;
    // A null DriverGuidPtr gives the object for the primary display driver.
    if (FAILED(DirectDrawCreateEx(record.DriverGuidPtr, &object, IID_IDirectDraw7, nullptr)))
        return StartupError::DirectDrawObject;
    TheDisplay.DirectDraw = static_cast<IDirectDraw7 *>(object);
    // Exclusive full-screen cooperation with the engine window comes before setting the display
    // mode.
    if (FAILED(TheDisplay.DirectDraw->SetCooperativeLevel(TheDisplay.Window,
                                                         DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP)))
        return StartupError::CooperativeLevel;
    if (FAILED(TheDisplay.DirectDraw->SetDisplayMode(TheDisplay.Width, TheDisplay.Height, TheDisplay.BitsPerPixel, 0, 0)))
        return StartupError::DisplayResolution;
    if (FAILED(TheDisplay.DirectDraw->QueryInterface(IID_IDirect3D7, &object)))
        return StartupError::Direct3DObject;
    TheDisplay.Direct3D = static_cast<IDirect3D7 *>(object);
    // EnumZBufferFormat takes the first format at least ZBufferDepth deep; when there is none,
    // dwSize stays unset and the check fails.
    TheDisplay.Direct3D->EnumZBufferFormats(record.DeviceGuid, EnumZBufferFormat, &TheDisplay.ZBufferFormat);
    if (TheDisplay.ZBufferFormat.dwSize != sizeof(DDPIXELFORMAT))
        return StartupError::ZBufferEnumeration;
    return StartupError::None;
}

StartupError CreateFlippingChain()
{
    DDSURFACEDESC2 &desc = ClearedSurfaceDesc();
    // A primary surface with two back buffers, flipped as one chain and usable by the 3D device.
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 2;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    // The antialiasing hint is added only when AntialiasAvailable is 1.
    if (TheDisplay.AntialiasAvailable == 1)
        desc.ddsCaps.dwCaps2 = DDSCAPS2_HINTANTIALIASING;
    if (FAILED(TheDisplay.DirectDraw->CreateSurface(&desc, &TheDisplay.PrimarySurface, nullptr)))
        return StartupError::PrimarySurface;
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    // The first back buffer is the surface the device renders to.
    if (FAILED(TheDisplay.PrimarySurface->GetAttachedSurface(&caps, &TheDisplay.BackBuffer)))
        return StartupError::AttachedSurface;

    // The z-buffer has the screen's size and the enumerated format, and lives in video memory.
    desc = ClearedSurfaceDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = TheDisplay.Width;
    desc.dwHeight = TheDisplay.Height;
    desc.ddpfPixelFormat = TheDisplay.ZBufferFormat;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    if (FAILED(TheDisplay.DirectDraw->CreateSurface(&desc, &TheDisplay.ZBuffer, nullptr)))
        return StartupError::ZBufferCreation;
    // Attached before CreateDevice, which takes up the back buffer's attached z-buffer when the
    // device is made.
    if (FAILED(TheDisplay.BackBuffer->AddAttachedSurface(TheDisplay.ZBuffer)))
        return StartupError::ZBufferAttachment;
    return StartupError::None;
}

StartupError CreateDevice()
{
    if (FAILED(TheDisplay.Direct3D->CreateDevice(TheDisplay.Driver->DeviceGuid, TheDisplay.BackBuffer,
                                                &TheDisplay.Device)))
        return StartupError::Direct3DDevice;
    // Finds the device format equal to the user's chosen one; MatchTextureFormat sets dwSize only
    // on a match.
    TheDisplay.Device->EnumTextureFormats(MatchTextureFormat, &TheDisplay.TextureFormat);
    if (TheDisplay.TextureFormat.dwSize != sizeof(DDPIXELFORMAT))
        return StartupError::TextureFormatEnumeration;
    return StartupError::None;
}

void TryRenderTargets()
{
    // Set to 1 before the attempt and back to 0 on failure; RecreateDevice remakes the render
    // targets only when it is 1.
    TheDisplay.RenderToTextureSupported = 1;
    if (CreateRenderTargets() != StartupError::None) {
        TheDisplay.RenderToTextureSupported = 0;
        // Only a warning: start-up goes on without render-to-texture.
        ShowMessage("ERROR!!!", "%s", kNoRenderToTexture);
    }
}

} // namespace


// Registers and creates the window without showing it; ChooseDisplayMode shows it once the user
// has chosen.
void CreateEngineWindow(WNDPROC procedure)
{
    WNDCLASSA &windowClass = TheDisplay.WindowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = TheDisplay.HostInstance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = "VeltraDirectXEngine";
    RegisterClassA(&windowClass);
    // A popup window at the host's preferred size, top-most and shown on the taskbar.
    TheDisplay.Window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_APPWINDOW, "VeltraDirectXEngine", "VeltraDX", WS_POPUP,
                                       0, 0, TheDisplay.Config->Width, TheDisplay.Config->Height, nullptr, nullptr,
                                       TheDisplay.HostInstance, nullptr);
}

StartupError ChooseDisplayMode()
{
    // Nulled first, so nothing left from before is taken as already made.
    TheDisplay.ZBuffer = nullptr;
    TheDisplay.PrimarySurface = nullptr;
    TheDisplay.Device = nullptr;
    TheDisplay.Direct3D = nullptr;
    TheDisplay.DirectDraw = nullptr;
    EnumerateDevices();
    // With no acceptable device, start-up ends before settings or the dialog are consulted.
    if (DeviceCount == 0)
        return StartupError::NoCompatibleDevice;
    // Set before ChooseDisplay, so the user's choices are made after these values.
    TheDisplay.Texturing = 0;
    TheDisplay.ShowFps = 0;
    TheDisplay.PriorityClass = NORMAL_PRIORITY_CLASS;
    ListSoundDevices();
    // Leaves TheDisplay.Driver and its chosen mode and format indices set, which the lines below
    // read.
    ChooseDisplay();

    const DriverRecord &record = *TheDisplay.Driver;
    const DDSURFACEDESC2 &mode = record.Modes[record.ChosenModeIndex];
    // The mode's size and depth replace those ConfigureDisplay took from the host's record.
    TheDisplay.Width = static_cast<uint16_t>(mode.dwWidth);
    TheDisplay.Height = static_cast<uint16_t>(mode.dwHeight);
    TheDisplay.BitsPerPixel = static_cast<uint16_t>(mode.ddpfPixelFormat.dwRGBBitCount);
    TheDisplay.TextureDepth = static_cast<uint16_t>(record.TextureFormats[record.ChosenFormatIndex].dwRGBBitCount);
    // ZBufferDepth depends on the BitsPerPixel just taken from the mode.
    if (StartupError error = ChooseZBufferDepth(); error != StartupError::None)
        return error;

    // The cursor is hidden and the window shown only once a mode is settled.
    ShowCursor(FALSE);
    ShowWindow(TheDisplay.Window, TheDisplay.ShowCommand);
    UpdateWindow(TheDisplay.Window);
    SetPriorityClass(GetCurrentProcess(), TheDisplay.PriorityClass);
    return StartupError::None;
}

StartupError CreateDisplay()
{
    // In order: DirectDraw and Direct3D, then the chain and its z-buffer, then the device on the
    // back buffer; the first failure ends start-up.
    for (StartupError (*step)() : {CreateFullScreenDisplay, CreateFlippingChain, CreateDevice})
        if (StartupError error = step(); error != StartupError::None)
            return error;
    // A failure here is not a start-up error, and the viewport is set either way.
    TryRenderTargets();
    return SetScreenViewport();
}

void ReportStartupError(StartupError error)
{
    if (const char *message = StartupErrorMessage(error))
        FatalError(message);
}

StartupError CreateRenderTargets()
{
    constexpr DWORD kTargetCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    // Both targets use the device texture format; a failure on either gives RenderTargetCreation.
    if (FAILED(CreateSquareSurface(TheDisplay.TextureFormat, kTargetCaps, &TheDisplay.RenderTarget)) ||
        FAILED(CreateSquareSurface(TheDisplay.TextureFormat, kTargetCaps, &TheDisplay.RenderTarget2)))
        return StartupError::RenderTargetCreation;
    // The trail effect blends every frame into the second target and never
    // clears it: it starts black.
    ClearToBlack(TheDisplay.RenderTarget2);
    // This z-buffer uses the screen z-buffer's format at 512x512 and is attached only to the first
    // target.
    if (FAILED(CreateSquareSurface(TheDisplay.ZBufferFormat, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY,
                                   &TheDisplay.RenderTargetZBuffer)))
        return StartupError::ZBufferCreation;
    if (FAILED(TheDisplay.RenderTarget->AddAttachedSurface(TheDisplay.RenderTargetZBuffer)))
        return StartupError::ZBufferAttachment;
    return StartupError::None;
}

StartupError SetScreenViewport()
{
    // Covers the whole screen, with depth from 0 to 1.
    TheDisplay.Viewport = {0, 0, TheDisplay.Width, TheDisplay.Height, 0.0f, 1.0f};
    if (FAILED(TheDisplay.Device->SetViewport(&TheDisplay.Viewport)))
        return StartupError::Viewport;
    return StartupError::None;
}
