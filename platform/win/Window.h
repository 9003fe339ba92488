// The engine window as the platform layer shares it: the window services
// (platform/win) create it, the graphics layer (platform/d3d) renders into it
// and presents, and both map between window and back-buffer pixels the same
// way. Without a display there is no SDL window, only the record.
#pragma once

#include "platform/win/Win32.h"

struct SDL_Window;

struct HWND__ {
    SDL_Window *sdl;         // null when headless
    WNDPROC procedure;       // the window class's procedure
    int width;               // size asked for at creation
    int height;
    int backBufferWidth;     // size of the picture presented into the window;
    int backBufferHeight;    // 0 until the graphics layer sets a display mode
    bool visible;
    bool destroyed;
};

// True when the engine runs without a display: VELTRA_HEADLESS=1, or SDL
// cannot bring up its video subsystem (no X or Wayland display).
bool PlatformIsHeadless();

// Starts SDL's video and event subsystems on first use; false when headless.
bool PlatformVideoInit();

// The SDL window behind an engine window; null when headless or for null.
SDL_Window *SdlWindowOf(HWND window);

// Where a back buffer of the given size is shown inside a window: scaled to
// fit with its aspect kept, centred, black bars around it.
struct PresentRect {
    int x, y, width, height;
};
PresentRect LetterboxRect(int windowWidth, int windowHeight, int bufferWidth, int bufferHeight);
