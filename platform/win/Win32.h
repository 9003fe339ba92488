// The window-system services the engine calls, with the names and shapes of
// the Win32 API they replace: window class and window, messages, message
// boxes, the settings store, the single-instance mutex, the millisecond clock,
// the cursor and the process priority. Everything here is declared by this
// project and implemented on SDL2 and POSIX in platform/win/.
#pragma once

#include "VeltraDX7.h"

#include <cstdint>

typedef struct HDC__ *HDC;
typedef struct HKEY__ *HKEY;
typedef struct HICON__ *HICON;
typedef struct HBRUSH__ *HBRUSH;
typedef struct HMENU__ *HMENU;
typedef struct HMONITOR__ *HMONITOR;
typedef HICON HCURSOR;
typedef void *HANDLE;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef uint32_t COLORREF;
typedef int64_t LONGLONG;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef intptr_t INT_PTR;
typedef uint16_t ATOM;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char *lpszMenuName;
    const char *lpszClassName;
};

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    void *lpSecurityDescriptor;
    BOOL bInheritHandle;
};

// Messages (MSG, WM_QUIT and PM_REMOVE are in VeltraDX7.h, for the host).
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_USER = 0x0400;

// Mouse-button state in wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Message boxes.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Errors.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;

// Settings store.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Process priority classes.
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x00004000;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x00008000;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x00000100;

// Window class and window styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Window placement.
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
constexpr UINT SWP_NOSIZE = 0x0001;

// Built-in icon and cursor names.
#define IDI_WINLOGO (reinterpret_cast<const char *>(static_cast<uintptr_t>(32517)))
#define IDC_ARROW (reinterpret_cast<const char *>(static_cast<uintptr_t>(32512)))

// Text drawing on a device context.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

inline WORD LOWORD(uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
inline WORD HIWORD(uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(WORD low, WORD high)
{
    return static_cast<LPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}
inline COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}


// Dialogs and their controls.
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BN_CLICKED = 0;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

// A resource named by number, as the dialog functions take it.
#define MAKEINTRESOURCEA(id) (reinterpret_cast<const char *>(static_cast<uintptr_t>(static_cast<WORD>(id))))
inline bool IS_INTRESOURCE(const char *name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
inline WPARAM MAKEWPARAM(WORD low, WORD high)
{
    return static_cast<WPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}

// ---------------------------------------------------------------- functions
// Every function keeps the shape and results of the call it stands in for;
// the differences on this platform are noted where they matter.

// Last error of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD error);

// Window classes and windows (platform/win/Window.cpp). Without a display a
// window is the HWND__ record alone; with one it is a hidden SDL window with
// an OpenGL surface (borderless for WS_POPUP unless VELTRA_WINDOWED=1).
ATOM RegisterClassA(const WNDCLASSA *windowClass);
HWND CreateWindowExA(DWORD exStyle, const char *className, const char *title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void *parameter);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
// Sends WM_DESTROY to the window's procedure, then closes its SDL window.
BOOL DestroyWindow(HWND window);
// WM_CLOSE destroys the window; everything else gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
HICON LoadIconA(HINSTANCE instance, const char *name);
HCURSOR LoadCursorA(HINSTANCE instance, const char *name);
// Moves the cursor display counter; the cursor shows while it is >= 0.
int ShowCursor(BOOL show);
BOOL SetWindowTextA(HWND window, const char *text);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, RECT *rect);
BOOL GetClientRect(HWND window, RECT *rect);
HWND GetDesktopWindow();
HWND GetForegroundWindow();

// Messages (platform/win/Messages.cpp). The queue is the process's one
// queue; PostMessageA may be called from any thread. SDL events become
// WM_CHAR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN and WM_CLOSE.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Message boxes: "caption: text" always goes to standard error; a box is
// shown only with a display and never when VELTRA_HEADLESS=1.
int MessageBoxA(HWND owner, const char *text, const char *caption, UINT style);

// Dialogs (platform/win/Dialog.cpp; templates in platform/win/Dialog.h).
INT_PTR DialogBoxParamA(HINSTANCE instance, const char *templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// Settings store (platform/win/Registry.cpp): one file per key under
// $XDG_CONFIG_HOME/VeltraDX7 (or ~/.config/VeltraDX7).
typedef HKEY *PHKEY;
typedef DWORD REGSAM;
LONG RegOpenKeyExA(HKEY key, const char *subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExA(HKEY key, const char *subKey, DWORD reserved, char *keyClass, DWORD options,
                     REGSAM access, const SECURITY_ATTRIBUTES *security, PHKEY result,
                     DWORD *disposition);
LONG RegEnumValueA(HKEY key, DWORD index, char *name, DWORD *nameLength, DWORD *reserved,
                   DWORD *type, BYTE *data, DWORD *dataLength);
LONG RegSetValueExA(HKEY key, const char *name, DWORD reserved, DWORD type, const BYTE *data,
                    DWORD dataLength);
LONG RegCloseKey(HKEY key);

// Single instance (platform/win/Mutex.cpp): a named mutex is an exclusive
// lock on a file in a directory private to the user, held until the process
// ends. GetLastError gives ERROR_ALREADY_EXISTS when another holder has it.
HANDLE CreateMutexA(const SECURITY_ATTRIBUTES *security, BOOL initialOwner, const char *name);

// Clock (platform/win/Clock.cpp): monotonic milliseconds, wrapping at 2^32.
DWORD timeGetTime();
// Replaces the clock behind timeGetTime; null restores the system's.
void SetTimeSourceForTesting(DWORD (*source)());

// Process priority (platform/win/Priority.cpp): priority classes become nice
// values; a priority the user may not take leaves the process as it was.
HANDLE GetCurrentProcess();
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
