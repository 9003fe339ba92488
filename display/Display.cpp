#include "display/Display.h"

#include "display/DefaultStates.h"
#include "display/DeviceTable.h"
#include "display/Settings.h"
#include "display/SetupDialog.h"
#include "interface/Engine.h"
#include "interface/FatalError.h"
#include "interface/WindowProcedure.h"
#include "music/MusicPlayers.h"
#include "platform/sound/Bass.h"
#include "texture/EffectQuads.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

struct StartupErrorText {
    StartupError error;
    const char *message;
};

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

const char *StartupErrorMessage(StartupError error)
{
    for (const StartupErrorText &entry : kStartupErrorTexts)
        if (entry.error == error)
            return entry.message;
    return nullptr;
}

bool StartsWithSetupSwitch(const char *commandLine)
{
    return commandLine != nullptr && std::strncmp(commandLine, "-setup", 6) == 0;
}

// Takes the saved choices when they fit this machine's devices: a device,
// mode, texture format and sound device each within its list. The other
// saved values reach the Engine in any case.
bool UseSavedSettings()
{
    DisplaySettings settings = SettingsFromEngine();
    bool found = LoadSettings(settings);
    StoreInEngine(settings);
    if (!found)
        return false;
    DriverRecord &record = DeviceTable[settings.device];
    if (static_cast<uint32_t>(settings.mode) >= record.ModeCount ||
        settings.textureFormat >= record.TextureFormatCount || settings.soundDevice >= SoundDeviceCount)
        return false;
    TheEngine.Driver = &record;
    record.ChosenModeIndex = static_cast<uint32_t>(settings.mode);
    record.ChosenFormatIndex = settings.textureFormat;
    TheEngine.ChosenTextureFormat = record.TextureFormats[settings.textureFormat];
    ChosenSoundDevice = settings.soundDevice;
    return true;
}

void ChooseDisplay()
{
    const ConfigureVLDX7 &config = *TheEngine.Config;
    if (config.ForceSetup == 1 || StartsWithSetupSwitch(config.CommandLine) || !UseSavedSettings())
        ShowSetupDialog();
}

DDSURFACEDESC2 &ClearedSurfaceDesc()
{
    std::memset(&TheEngine.SurfaceDesc, 0, sizeof TheEngine.SurfaceDesc);
    TheEngine.SurfaceDesc.dwSize = sizeof TheEngine.SurfaceDesc;
    return TheEngine.SurfaceDesc;
}

HRESULT CreateSquareSurface(const DDPIXELFORMAT &format, DWORD caps, IDirectDrawSurface7 **surface)
{
    DDSURFACEDESC2 &desc = ClearedSurfaceDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = 512;
    desc.dwHeight = 512;
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = caps;
    return TheEngine.DirectDraw->CreateSurface(&desc, surface, nullptr);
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
    const size_t pixelBytes = static_cast<size_t>(desc.dwWidth) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
    const size_t rowBytes = std::min(pixelBytes, static_cast<size_t>(std::max<LONG>(desc.lPitch, 0)));
    auto *row = static_cast<uint8_t *>(desc.lpSurface);
    for (DWORD y = 0; y < desc.dwHeight; ++y, row += desc.lPitch)
        std::memset(row, 0, rowBytes);
    surface->Unlock(nullptr);
}

StartupError ChooseZBufferDepth()
{
    if (TheEngine.BitsPerPixel != 32)
        return StartupError::ZBufferFormatChoice;
    DWORD depths = TheEngine.Driver->DeviceDesc.dwDeviceZBufferBitDepth;
    if ((depths & DDBD_32) != 0)
        TheEngine.ZBufferDepth = 32;
    else if ((depths & DDBD_24) != 0)
        TheEngine.ZBufferDepth = 24;
    else
        return StartupError::ZBufferFormatChoice;
    return StartupError::None;
}

void StartSound()
{
    if (!BASS_Init(static_cast<int>(ChosenSoundDevice), 44100, 0, TheEngine.Window))
        FatalError("Can't Init BASS");
    SetMusicStartVolume(BASS_GetVolume());
}

StartupError CreateFullScreenDisplay()
{
    DriverRecord &record = *TheEngine.Driver;
    void *object = nullptr;
    if (FAILED(DirectDrawCreateEx(record.DriverGuidPtr, &object, IID_IDirectDraw7, nullptr)))
        return StartupError::DirectDrawObject;
    TheEngine.DirectDraw = static_cast<IDirectDraw7 *>(object);
    if (FAILED(TheEngine.DirectDraw->SetCooperativeLevel(TheEngine.Window,
                                                         DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP)))
        return StartupError::CooperativeLevel;
    if (FAILED(TheEngine.DirectDraw->SetDisplayMode(TheEngine.Width, TheEngine.Height, TheEngine.BitsPerPixel, 0, 0)))
        return StartupError::DisplayResolution;
    if (FAILED(TheEngine.DirectDraw->QueryInterface(IID_IDirect3D7, &object)))
        return StartupError::Direct3DObject;
    TheEngine.Direct3D = static_cast<IDirect3D7 *>(object);
    TheEngine.Direct3D->EnumZBufferFormats(record.DeviceGuid, EnumZBufferFormat, &TheEngine.ZBufferFormat);
    if (TheEngine.ZBufferFormat.dwSize != sizeof(DDPIXELFORMAT))
        return StartupError::ZBufferEnumeration;
    return StartupError::None;
}

StartupError CreateFlippingChain()
{
    DDSURFACEDESC2 &desc = ClearedSurfaceDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 2;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    if (TheEngine.AntialiasAvailable == 1)
        desc.ddsCaps.dwCaps2 = DDSCAPS2_HINTANTIALIASING;
    if (FAILED(TheEngine.DirectDraw->CreateSurface(&desc, &TheEngine.PrimarySurface, nullptr)))
        return StartupError::PrimarySurface;
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    if (FAILED(TheEngine.PrimarySurface->GetAttachedSurface(&caps, &TheEngine.BackBuffer)))
        return StartupError::AttachedSurface;

    desc = ClearedSurfaceDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = TheEngine.Width;
    desc.dwHeight = TheEngine.Height;
    desc.ddpfPixelFormat = TheEngine.ZBufferFormat;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    if (FAILED(TheEngine.DirectDraw->CreateSurface(&desc, &TheEngine.ZBuffer, nullptr)))
        return StartupError::ZBufferCreation;
    if (FAILED(TheEngine.BackBuffer->AddAttachedSurface(TheEngine.ZBuffer)))
        return StartupError::ZBufferAttachment;
    return StartupError::None;
}

StartupError CreateDevice()
{
    if (FAILED(TheEngine.Direct3D->CreateDevice(TheEngine.Driver->DeviceGuid, TheEngine.BackBuffer,
                                                &TheEngine.Device)))
        return StartupError::Direct3DDevice;
    TheEngine.Device->EnumTextureFormats(MatchTextureFormat, &TheEngine.TextureFormat);
    if (TheEngine.TextureFormat.dwSize != sizeof(DDPIXELFORMAT))
        return StartupError::TextureFormatEnumeration;
    return StartupError::None;
}

void TryRenderTargets()
{
    TheEngine.RenderToTextureSupported = 1;
    if (CreateRenderTargets() != StartupError::None) {
        TheEngine.RenderToTextureSupported = 0;
        ShowMessage("ERROR!!!", "%s", kNoRenderToTexture);
    }
}

StartupError CreateDisplayAndDevice()
{
    for (StartupError (*step)() : {CreateFullScreenDisplay, CreateFlippingChain, CreateDevice})
        if (StartupError error = step(); error != StartupError::None)
            return error;
    TryRenderTargets();
    SetupScreenQuads();
    if (StartupError error = SetScreenViewport(); error != StartupError::None)
        return error;
    SetDefaultStates();
    return StartupError::None;
}

} // namespace

void CreateEngineWindow()
{
    WNDCLASSA &windowClass = TheEngine.WindowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = EngineWindowProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = TheEngine.HostInstance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = "VeltraDirectXEngine";
    RegisterClassA(&windowClass);
    TheEngine.Window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_APPWINDOW, "VeltraDirectXEngine", "VeltraDX", WS_POPUP,
                                       0, 0, TheEngine.Config->Width, TheEngine.Config->Height, nullptr, nullptr,
                                       TheEngine.HostInstance, nullptr);
}

StartupError StartDisplay()
{
    TheEngine.ZBuffer = nullptr;
    TheEngine.PrimarySurface = nullptr;
    TheEngine.Device = nullptr;
    TheEngine.Direct3D = nullptr;
    TheEngine.DirectDraw = nullptr;
    EnumerateDevices();
    if (DeviceCount == 0)
        return StartupError::NoCompatibleDevice;
    TheEngine.Texturing = 0;
    TheEngine.ShowFps = 0;
    TheEngine.PriorityClass = NORMAL_PRIORITY_CLASS;
    ListSoundDevices();
    ChooseDisplay();

    const DriverRecord &record = *TheEngine.Driver;
    const DDSURFACEDESC2 &mode = record.Modes[record.ChosenModeIndex];
    TheEngine.Width = static_cast<uint16_t>(mode.dwWidth);
    TheEngine.Height = static_cast<uint16_t>(mode.dwHeight);
    TheEngine.BitsPerPixel = static_cast<uint16_t>(mode.ddpfPixelFormat.dwRGBBitCount);
    TheEngine.TextureDepth = static_cast<uint16_t>(record.TextureFormats[record.ChosenFormatIndex].dwRGBBitCount);
    if (StartupError error = ChooseZBufferDepth(); error != StartupError::None)
        return error;

    ShowCursor(FALSE);
    ShowWindow(TheEngine.Window, TheEngine.ShowCommand);
    UpdateWindow(TheEngine.Window);
    SetPriorityClass(GetCurrentProcess(), TheEngine.PriorityClass);
    StartSound();
    return CreateDisplayAndDevice();
}

void ReportStartupError(StartupError error)
{
    if (const char *message = StartupErrorMessage(error))
        FatalError(message);
}

StartupError CreateRenderTargets()
{
    constexpr DWORD kTargetCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    if (FAILED(CreateSquareSurface(TheEngine.TextureFormat, kTargetCaps, &TheEngine.RenderTarget)) ||
        FAILED(CreateSquareSurface(TheEngine.TextureFormat, kTargetCaps, &TheEngine.RenderTarget2)))
        return StartupError::RenderTargetCreation;
    // The trail effect blends every frame into the second target and never
    // clears it: it starts black.
    ClearToBlack(TheEngine.RenderTarget2);
    if (FAILED(CreateSquareSurface(TheEngine.ZBufferFormat, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY,
                                   &TheEngine.RenderTargetZBuffer)))
        return StartupError::ZBufferCreation;
    if (FAILED(TheEngine.RenderTarget->AddAttachedSurface(TheEngine.RenderTargetZBuffer)))
        return StartupError::ZBufferAttachment;
    return StartupError::None;
}

StartupError SetScreenViewport()
{
    TheEngine.Viewport = {0, 0, TheEngine.Width, TheEngine.Height, 0.0f, 1.0f};
    if (FAILED(TheEngine.Device->SetViewport(&TheEngine.Viewport)))
        return StartupError::Viewport;
    return StartupError::None;
}
