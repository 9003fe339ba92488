// The engine window as the platform layer shares it: the window services
// (platform/win) create it, the graphics layer (platform/d3d) renders into it
// and presents, and both map between window and back-buffer pixels the same
// way. Without a display there is no SDL window, only the record. Dialogs,
// their controls and the desktop are records of the same kind.
#pragma once

#include "platform/win/Win32.h"

#include <string>
#include <vector>

struct SDL_Window;
struct DialogState;

enum class WindowKind : uint8_t { TopLevel, Desktop, Dialog, Control };

struct HWND__ {
    SDL_Window *sdl;         // null when headless
    WNDPROC procedure;       // the window class's procedure
    int width;               // size asked for at creation
    int height;
    int backBufferWidth;     // size of the picture presented into the window;
    int backBufferHeight;    // 0 until the graphics layer sets a display mode
    bool visible;
    bool destroyed;
    WindowKind kind;
    bool enabled;
    bool topmost;
    int x;                   // position on the desktop, pixels
    int y;
    std::string text;        // title, caption or control text
    DialogState *dialog;     // dialogs and controls: the dialog they belong to
    int controlId;           // controls: the control's ID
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

// A new window record owned by the platform layer for the whole process (a
// destroyed window keeps its record, so that a stale handle is recognised).
HWND NewWindowRecord(WindowKind kind);

// The record of a live window, or null for null, unknown or destroyed handles.
HWND LiveWindow(HWND window);

// The live top-level windows, oldest first.
std::vector<HWND> LiveTopLevelWindows();

// The window record behind an SDL window, or null.
HWND WindowOfSdl(SDL_Window *window);

// Window pixels to back-buffer pixels, as mouse messages report them: through
// the letterbox placement, clamped to the back buffer (the window's own size
// until the graphics layer sets one).
POINT WindowToBackBuffer(HWND window, int x, int y);

// The desktop's size in pixels: the display's mode, or 1024 x 768 without one.
void DesktopSize(int &width, int &height);
