/*
 * Emulates part of the Win32 window API on top of SDL. It decides once whether SDL video can run,
 * and keeps every window record for the whole process. A handle is a pointer to one of these
 * records, and LiveWindow checks it against the full list before most calls use it. When video is
 * available, each top-level record owns an SDL window that stores a pointer back to the record.
 * Every SDL call is guarded by a non-null sdl field, so the same calls work headless. Window
 * classes are a registry of names that are matched without regard to case.
 */
#include "platform/win/Window.h"

#include "platform/record/Recording.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace {

// Only the exact string "1" counts; "true", "yes", "0" and an empty value all give false.
bool EnvironmentFlag(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Without a named X or Wayland display (or a video driver the user asks SDL
// for by name) there is no screen to look for: SDL's probing would only print
// complaints on the way to a driver that draws nowhere.
bool DisplayNamed()
{
    // Only whether each variable is set is checked, so a variable that is set but empty still
    // counts as a named display.
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("SDL_VIDEODRIVER") != nullptr;
}

// SDL falls back to video drivers that draw nowhere when there is no display
// ("offscreen", "dummy"); a window there could never be seen or answered, so
// such a machine counts as headless.
bool ShowsOnAScreen(const char *videoDriver)
{
    // A null driver name is treated like the drivers that draw nowhere.
    return videoDriver != nullptr && std::strcmp(videoDriver, "offscreen") != 0 &&
           std::strcmp(videoDriver, "dummy") != 0;
}

// Unknown only until the first PlatformVideoInit; after that the answer is fixed for the process
// and is never retried.
enum class VideoState { Unknown, Available, Unavailable };
VideoState videoState = VideoState::Unknown;

// Key for the record pointer that CreateWindowExA stores on each SDL window and WindowOfSdl reads
// back.
constexpr const char *kWindowDataKey = "veltra.window";

// One registered class: the name as given at registration and its window procedure.
struct WindowClass {
    std::string name;
    WNDPROC procedure;
};

// Every record ever made; records live until the process ends.
std::vector<std::unique_ptr<HWND__>> &AllWindows()
{
    static std::vector<std::unique_ptr<HWND__>> windows;
    return windows;
}

// Classes are never removed. A pointer from FindClass is used before the next registration, since
// push_back may move the elements.
std::vector<WindowClass> &Classes()
{
    static std::vector<WindowClass> classes;
    return classes;
}

// Linear search that ignores case, so "Main" and "MAIN" find the same class; null when nothing
// matches.
const WindowClass *FindClass(const char *name)
{
    for (const WindowClass &candidate : Classes())
        if (strcasecmp(candidate.name.c_str(), name) == 0)
            return &candidate;
    return nullptr;
}

// Display counter as Win32 keeps it: it starts at 0, and the cursor is shown while it is 0 or
// more.
int cursorCounter = 0;

// Stand-ins for the built-in icon and cursor: the handles only have to be
// distinct and non-null.
char builtInIcon;
char builtInCursor;

// Null for null, unknown or destroyed handles and for desktop or control records; ShowWindow and
// SetWindowPos use it to reject those records.
HWND TopLevelOrDialog(HWND window)
{
    HWND live = LiveWindow(window);
    return live != nullptr && (live->kind == WindowKind::TopLevel || live->kind == WindowKind::Dialog)
               ? live
               : nullptr;
}

} // namespace

bool PlatformVideoInit()
{
    // Only the first call does this work; every later call returns the stored state.
    if (videoState == VideoState::Unknown) {
        // Closing the last window is the window procedure's business (WM_CLOSE),
        // not a reason for SDL to ask the whole program to quit.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        bool recordingHides = kRecordingHidesTheWindow && RecordingRequested();
        // The short-circuit order means SDL_InitSubSystem runs only after the headless flag, the
        // recording check and the display check all pass.
        bool available = !EnvironmentFlag("VELTRA_HEADLESS") && !recordingHides && DisplayNamed() &&
                         SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        // The subsystems started but chose a driver without a screen, so they are shut down again
        // and the machine counts as headless.
        if (available && !ShowsOnAScreen(SDL_GetCurrentVideoDriver())) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            available = false;
        }
        videoState = available ? VideoState::Available : VideoState::Unavailable;
    }
    return videoState == VideoState::Available;
}

bool PlatformIsHeadless()
{
    return !PlatformVideoInit();
}

SDL_Window *SdlWindowOf(HWND window)
{
    return window != nullptr ? window->sdl : nullptr;
}

// Example: a 1920x1080 window and a 640x480 buffer give 921600 > 691200, so the window is wider.
// Width is 691200/480 = 1440, x = 240, y = 0. Any size of zero or less returns the whole window
// unscaled.
PresentRect LetterboxRect(int windowWidth, int windowHeight, int bufferWidth, int bufferHeight)
{
    if (bufferWidth <= 0 || bufferHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return {0, 0, windowWidth, windowHeight};
    // Compare windowWidth / windowHeight with bufferWidth / bufferHeight in integers.
    long long wideByWindow = static_cast<long long>(windowWidth) * bufferHeight;
    // The 64-bit products keep large sizes from overflowing int before the comparison.
    long long wideByBuffer = static_cast<long long>(bufferWidth) * windowHeight;
    PresentRect rect{};
    if (wideByWindow > wideByBuffer) { // window is wider: bars left and right
        rect.height = windowHeight;
        rect.width = static_cast<int>(wideByBuffer / bufferHeight);
    } else {                           // window is taller: bars above and below
        rect.width = windowWidth;
        // Equal aspect ratios also land here and fill the window exactly, with no bars.
        rect.height = static_cast<int>(static_cast<long long>(windowWidth) * bufferHeight / bufferWidth);
    }
    rect.x = (windowWidth - rect.width) / 2;
    rect.y = (windowHeight - rect.height) / 2;
    return rect;
}

// make_unique value-initialises the record, so sdl, dialog, the sizes and the flags start as null
// or zero; only kind and enabled are set here.
HWND NewWindowRecord(WindowKind kind)
{
    auto record = std::make_unique<HWND__>();
    record->kind = kind;
    record->enabled = true;
    AllWindows().push_back(std::move(record));
    // The returned pointer stays valid as the vector grows, because each record lives in its own
    // heap allocation.
    return AllWindows().back().get();
}

// A linear scan over every record ever made. A handle to a destroyed record gives null, not the
// record.
HWND LiveWindow(HWND window)
{
    if (window == nullptr)
        return nullptr;
    for (const auto &record : AllWindows())
        if (record.get() == window)
            return record->destroyed ? nullptr : window;
    return nullptr;
}

// Desktop, dialog and control records are left out; order is creation order.
std::vector<HWND> LiveTopLevelWindows()
{
    std::vector<HWND> windows;
    for (const auto &record : AllWindows())
        if (!record->destroyed && record->kind == WindowKind::TopLevel)
            windows.push_back(record.get());
    return windows;
}

HWND WindowOfSdl(SDL_Window *window)
{
    if (window == nullptr)
        return nullptr;
    // The pointer read from the SDL window is checked again, so an SDL window whose record was
    // destroyed gives null.
    return LiveWindow(static_cast<HWND>(SDL_GetWindowData(window, kWindowDataKey)));
}

// The window must be non-null; it is not checked for liveness. Example: a 1920x1080 window showing
// a 640x480 buffer at x = 240, width 1440. Mouse x = 960 maps to 720*640/1440 = 320. Mouse x = 100
// falls in the bar, goes negative and is clamped to 0.
POINT WindowToBackBuffer(HWND window, int x, int y)
{
    // Headless records keep the size asked for at creation; otherwise SDL's current size overrides
    // it.
    int windowWidth = window->width;
    int windowHeight = window->height;
    if (window->sdl != nullptr)
        SDL_GetWindowSize(window->sdl, &windowWidth, &windowHeight);
    // With no back buffer set, the buffer takes the window's size and the mapping is identity.
    int bufferWidth = window->backBufferWidth > 0 ? window->backBufferWidth : windowWidth;
    int bufferHeight = window->backBufferHeight > 0 ? window->backBufferHeight : windowHeight;
    PresentRect shown = LetterboxRect(windowWidth, windowHeight, bufferWidth, bufferHeight);
    // A window of zero or negative size comes back from LetterboxRect with a non-positive shown
    // size, which gives {0, 0} and avoids division by zero.
    if (shown.width <= 0 || shown.height <= 0 || bufferWidth <= 0 || bufferHeight <= 0)
        return {0, 0};
    long long bx = static_cast<long long>(x - shown.x) * bufferWidth / shown.width;
    long long by = static_cast<long long>(y - shown.y) * bufferHeight / shown.height;
    return {static_cast<LONG>(std::clamp<long long>(bx, 0, bufferWidth - 1)),
            static_cast<LONG>(std::clamp<long long>(by, 0, bufferHeight - 1))};
}

void DesktopSize(int &width, int &height)
{
    SDL_DisplayMode mode;
    // Only display 0 is queried.
    if (PlatformVideoInit() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
        return;
    }
    // Used when headless or when the mode query fails.
    width = 1024;
    height = 768;
}

ATOM RegisterClassA(const WNDCLASSA *windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(windowClass->lpszClassName) != nullptr) {
        SetLastError(1410); // the class already exists
        return 0;
    }
    Classes().push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    // Atoms count up from 0xC001 for the first class; lookups use the name, never the atom.
    return static_cast<ATOM>(0xC000 + Classes().size());
}

// Extended style, parent, menu, instance and creation parameter are ignored, and every window made
// here is top-level.
HWND CreateWindowExA(DWORD, const char *className, const char *title, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void *)
{
    const WindowClass *windowClass = className != nullptr ? FindClass(className) : nullptr;
    if (windowClass == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    SDL_Window *sdl = nullptr;
    if (PlatformVideoInit()) {
        // Created hidden; it appears only once ShowWindow is called.
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
        // VELTRA_WINDOWED=1 keeps the border on popup-style windows.
        if ((style & WS_POPUP) != 0 && !EnvironmentFlag("VELTRA_WINDOWED"))
            flags |= SDL_WINDOW_BORDERLESS;
        // SDL gets sizes of at least 1, while the record keeps the size asked for, even 0.
        sdl = SDL_CreateWindow(title != nullptr ? title : "", x, y, std::max(width, 1),
                               std::max(height, 1), flags);
        // No record is made when SDL fails, so the caller gets null and nothing leaks into
        // AllWindows.
        if (sdl == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        SDL_StartTextInput();
    }
    HWND window = NewWindowRecord(WindowKind::TopLevel);
    window->sdl = sdl;
    window->procedure = windowClass->procedure;
    window->width = width;
    window->height = height;
    window->x = x;
    window->y = y;
    window->text = title != nullptr ? title : "";
    // Only real SDL windows carry the back-pointer; headless records have none.
    if (sdl != nullptr)
        SDL_SetWindowData(sdl, kWindowDataKey, window);
    return window;
}

// Returns the previous visibility. Every command except SW_HIDE shows the window.
BOOL ShowWindow(HWND window, int command)
{
    HWND live = TopLevelOrDialog(window);
    if (live == nullptr)
        return FALSE;
    BOOL wasVisible = live->visible ? TRUE : FALSE;
    live->visible = command != SW_HIDE;
    if (live->sdl != nullptr) {
        if (live->visible)
            SDL_ShowWindow(live->sdl);
        else
            SDL_HideWindow(live->sdl);
    }
    return wasVisible;
}

// Nothing is painted here; this only reports whether the handle is live.
BOOL UpdateWindow(HWND window)
{
    return LiveWindow(window) != nullptr ? TRUE : FALSE;
}

// Desktop, dialog and control records are refused with ERROR_INVALID_WINDOW_HANDLE.
BOOL DestroyWindow(HWND window)
{
    HWND live = LiveWindow(window);
    if (live == nullptr || live->kind != WindowKind::TopLevel) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Marked first, so that a second DestroyWindow from inside WM_DESTROY
    // does not destroy it twice.
    live->destroyed = true;
    live->visible = false;
    // WM_DESTROY runs while the SDL window still exists but after destroyed is set, so inside the
    // procedure IsWindow on this handle already returns FALSE.
    if (live->procedure != nullptr)
        live->procedure(live, WM_DESTROY, 0, 0);
    if (live->sdl != nullptr) {
        SDL_DestroyWindow(live->sdl);
        live->sdl = nullptr;
    }
    return TRUE;
}

// Every message gives 0. Only WM_CLOSE has an effect, and for anything that is not a live
// top-level window the DestroyWindow call fails.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

BOOL IsWindow(HWND window)
{
    return LiveWindow(window) != nullptr ? TRUE : FALSE;
}

// Every integer resource with no instance gets the same handle; named resources and module
// instances fail.
HICON LoadIconA(HINSTANCE instance, const char *name)
{
    if (instance == nullptr && IS_INTRESOURCE(name))
        return reinterpret_cast<HICON>(&builtInIcon);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, const char *name)
{
    if (instance == nullptr && IS_INTRESOURCE(name))
        return reinterpret_cast<HCURSOR>(&builtInCursor);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// Each call moves the counter by exactly one, so calls must pair up. Headless, the count still
// changes and is returned.
int ShowCursor(BOOL show)
{
    cursorCounter += show ? 1 : -1;
    if (PlatformVideoInit())
        SDL_ShowCursor(cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return cursorCounter;
}

BOOL SetWindowTextA(HWND window, const char *text)
{
    HWND live = LiveWindow(window);
    if (live == nullptr)
        return FALSE;
    live->text = text != nullptr ? text : "";
    if (live->sdl != nullptr)
        SDL_SetWindowTitle(live->sdl, live->text.c_str());
    return TRUE;
}

// Returns TRUE when the window was disabled before the call, as Win32 does.
BOOL EnableWindow(HWND window, BOOL enable)
{
    HWND live = LiveWindow(window);
    if (live == nullptr)
        return FALSE;
    BOOL wasDisabled = live->enabled ? FALSE : TRUE;
    live->enabled = enable != FALSE;
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    HWND live = LiveWindow(window);
    return live != nullptr && live->enabled ? TRUE : FALSE;
}

// SWP_NOMOVE and SWP_NOSIZE are honoured independently. Dialog records change only in the record.
// Any insertAfter other than HWND_TOPMOST or HWND_NOTOPMOST leaves the z-order alone.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    HWND live = TopLevelOrDialog(window);
    if (live == nullptr)
        return FALSE;
    if ((flags & SWP_NOMOVE) == 0) {
        live->x = x;
        live->y = y;
        if (live->sdl != nullptr)
            SDL_SetWindowPosition(live->sdl, x, y);
    }
    if ((flags & SWP_NOSIZE) == 0) {
        live->width = width;
        live->height = height;
        if (live->sdl != nullptr)
            SDL_SetWindowSize(live->sdl, std::max(width, 1), std::max(height, 1));
    }
    if ((flags & SWP_NOZORDER) == 0 && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
        live->topmost = insertAfter == HWND_TOPMOST;
        if (live->sdl != nullptr)
            SDL_SetWindowAlwaysOnTop(live->sdl, live->topmost ? SDL_TRUE : SDL_FALSE);
    }
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT *rect)
{
    HWND live = LiveWindow(window);
    if (live == nullptr || rect == nullptr)
        return FALSE;
    if (live->kind == WindowKind::Desktop)
        return GetClientRect(live, rect);
    int x = live->x, y = live->y, width = live->width, height = live->height;
    // Only top-level windows with an SDL window report live values; dialogs, controls and headless
    // windows report what the record stores.
    if (live->sdl != nullptr && live->kind == WindowKind::TopLevel) {
        SDL_GetWindowPosition(live->sdl, &x, &y);
        SDL_GetWindowSize(live->sdl, &width, &height);
    }
    *rect = {x, y, x + width, y + height};
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT *rect)
{
    HWND live = LiveWindow(window);
    if (live == nullptr || rect == nullptr)
        return FALSE;
    int width = live->width, height = live->height;
    // The desktop reports the display's size at origin 0,0, and GetWindowRect reuses this for it.
    if (live->kind == WindowKind::Desktop)
        DesktopSize(width, height);
    else if (live->sdl != nullptr && live->kind == WindowKind::TopLevel)
        SDL_GetWindowSize(live->sdl, &width, &height);
    *rect = {0, 0, width, height};
    return TRUE;
}

HWND GetDesktopWindow()
{
    // Made once, on the first call; DestroyWindow refuses Desktop records, so this handle stays
    // live.
    static HWND desktop = NewWindowRecord(WindowKind::Desktop);
    return desktop;
}

HWND GetForegroundWindow()
{
    if (!PlatformVideoInit())
        return nullptr;
    // Null when keyboard focus is on no window or on a window that has no live record.
    return WindowOfSdl(SDL_GetKeyboardFocus());
}
