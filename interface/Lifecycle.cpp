/*
 * Runs the engine's start-up, the device rebuild and the shut-down, calling the display, sound,
 * texture, sprite and archive subsystems in an order that each step depends on. Start-up checks
 * the host's record and the sound library, claims a named mutex, and stores the banner and the
 * callbacks. It then configures the subsystems and makes the window, display, device and textures.
 * Any failure ends the process.
 */
#include "interface/Lifecycle.h"

#include "base/FatalError.h"
#include "base/ProcessEnd.h"
#include "display/DeviceReset.h"
#include "display/DeviceTable.h"
#include "display/Display.h"
#include "display/DisplayState.h"
#include "display/Frame.h"
#include "interface/Engine.h"
#include "interface/WindowProcedure.h"
#include "music/MusicPlayers.h"
#include "platform/sound/Bass.h"
#include "platform/win/Win32.h"
#include "render/DefaultStates.h"
#include "render/DrawStates.h"
#include "render/EffectQuads.h"
#include "sprite/SpriteSystem.h"
#include "texture/TextureManager.h"
#include "vdisk/FileAccess.h"
#include "vdisk/VirtualDisk.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned long kBannerMajor = 1;
constexpr unsigned long kBannerMinor = 0;
constexpr char kCreditLine[] = "real-time 3-D demo engine, Linux edition";

void CheckConfiguration(const ConfigureVLDX7 *config)
{
    // This check runs first, so a second InitVeltraDX7 ends the process before anything is
    // touched.
    if (EngineInitialised != 0)
        FatalError("VeltraDX7 already inited!!!");
    // The record's own size field must match this build's layout; a null record fails the same
    // way.
    if (config == nullptr || config->Size != sizeof(ConfigureVLDX7))
        FatalError("This Version Of VeltraDX.DLL Can't Work With This Executable File");
    if (BASS_GetVersion() != BASS_VERSION_0_8)
        FatalError("Wrong Version Of BASS, Must Be 0.8a");
}

// A second engine process ends here, silently, with status 1. The mutex
// stays held until this process ends.
void EnsureSingleInstance()
{
    SECURITY_ATTRIBUTES attributes{12, nullptr, TRUE};
    CreateMutexA(&attributes, TRUE, "veltradx_mutex");
    // CreateMutexA still returns a handle when the name is already taken; only the last error
    // tells a second process apart.
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        EndProcessWithFailure();
}

void TakeCallbacks(const ConfigureVLDX7 &config)
{
    // A null entry leaves the earlier value in place, which at start-up is the zero-initialised
    // global.
    if (config.KeyCallback != nullptr)
        KeyCallback = config.KeyCallback;
    if (config.LeftButtonCallback != nullptr)
        LeftButtonCallback = config.LeftButtonCallback;
    if (config.RightButtonCallback != nullptr)
        RightButtonCallback = config.RightButtonCallback;
    if (config.MouseMoveCallback != nullptr)
        MouseMoveCallback = config.MouseMoveCallback;
}

// The banner written to the settings: "VeltraDX7 v1.0, " and the credit
// line, on the heap for the life of the process.
char *BuildBanner()
{
    char banner[80];
    // snprintf cuts the text at 79 characters; this text is 56 characters long.
    std::snprintf(banner, sizeof banner, "VeltraDX7 v%lu.%lu, %s", kBannerMajor, kBannerMinor, kCreditLine);
    return strdup(banner);
}

} // namespace

void StartDisplayAndSound()
{
    ReportStartupError(ChooseDisplayMode());
    // Sound starts after the mode choice and before the display is made, and it takes the window,
    // so CreateEngineWindow must already have run.
    StartSound(ChosenSoundDevice, TheDisplay.Window);
    ReportStartupError(CreateDisplay());
    SetupScreenQuads();
    SetDefaultStates();
}

void StartEngine(ConfigureVLDX7 *config)
{
    CheckConfiguration(config);
    EnsureSingleInstance();
    TheDisplay.Banner = BuildBanner();
    TakeCallbacks(*config);
    if (config->ApplicationName == nullptr)
        FatalError("You Did Not Specify The Name Of The Application");
    ConfigureEngine(config);
    CreateEngineWindow(EngineWindowProcedure);
    StartDisplayAndSound();

    InitTextures();
    ForgetDrawState();
    // This first clear needs the device made by StartDisplayAndSound.
    if (ClearBuffers(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER) != D3D_OK)
        FatalError("Can't Clear Back Buffer");
    // With mode 0, no archive is opened.
    if (config->FileAccessMode != 0 && !OpenVirtualDisk(config->ArchiveFileName))
        FatalError("Can't Open Virtual Disk");
    ClearSprites();
    TheBuiltInTextures.FlareTexture = LoadTextureNoMipmaps("flare.jpg");
    RegisterRenderTexture();
    EngineInitialised = 1;
    TheDisplay.InsideFrame = 0;
}

void ReleaseAllTextures()
{
    ShowNotice("ReleaseAllTextures: Please, Do Not Use This Function");
    // Releases the device before the sprites and textures are emptied, then rebuilds the device,
    // the quads and the default states in the same order as start-up.
    ReleaseDevice();
    ClearSprites();
    ResetTextures();
    ForgetDrawState();
    ReportStartupError(RecreateDevice());
    SetupScreenQuads();
    SetDefaultStates(kRecreatedDevice);
}

void ShutDownEngine()
{
    // The music stops before BASS_Free frees the sound library, and PostQuitMessage comes last,
    // posting WM_QUIT so that the message loop ends.
    StopModPlayer();
    StopMp3Player();
    BASS_Free();
    ReleaseDisplay();
    CloseVirtualDisk();
    ClearSprites();
    PostQuitMessage(0);
}
