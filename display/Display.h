// The engine window and the full-screen display: device table, the user's
// choices (saved settings or the setup dialog), display mode, flipping
// chain, z-buffer, device, render targets and viewport. The sound and the
// device's first states are start-up's business (interface/Lifecycle.h).
#pragma once

#include "platform/win/Win32.h"

#include <cstdint>

// Why display start-up failed; each code has its fatal message.
enum class StartupError : int {
    None = 0,
    DirectDrawObject = 1,
    CooperativeLevel = 2,
    DisplayResolution = 3,
    Direct3DObject = 4,
    ZBufferEnumeration = 5,
    PrimarySurface = 6,
    AttachedSurface = 7,
    ZBufferCreation = 8,
    ZBufferAttachment = 9,
    Direct3DDevice = 10,
    Viewport = 12,
    TextureFormatEnumeration = 13,
    NoCompatibleDevice = 15,
    RenderTargetCreation = 17,
    ZBufferFormatChoice = 18,
};

// Registers the window class "VeltraDirectXEngine" with the procedure and
// creates the engine's hidden, borderless, top-most window at the host's
// preferred size.
void CreateEngineWindow(WNDPROC procedure);

// Lists the devices, takes the user's choices (saved settings or the setup
// dialog, which also picks the sound device), works out the mode and depths
// and shows the window; StartupError::None on success.
StartupError ChooseDisplayMode();

// Makes the display in the chosen mode: DirectDraw and Direct3D, the
// flipping chain with its z-buffer, the device, the render targets (a
// warning and none when they cannot be made) and the screen's viewport;
// StartupError::None on success.
StartupError CreateDisplay();

// Ends the process with the code's message; does nothing for None or a code
// without one.
void ReportStartupError(StartupError error);

// The two 512x512 render targets and the z-buffer attached to the first, in
// TextureFormat, the second cleared to black; the first failure's code (None
// when all were made).
StartupError CreateRenderTargets();

// Sets the whole-screen viewport.
StartupError SetScreenViewport();
