/*
 * Reads back what the X server holds for a window, its pixels and its size, for tests that check a
 * presented frame. Both functions get the X display and window from SDL's window-manager info and
 * sync with the server before they query it. A window that is not X11, or one the server cannot
 * report on, gives 0xDEADBEEF or false. XWindowPixel also copies a single pixel with XGetImage.
 */
#include "XWindowPixel.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

uint32_t XWindowPixel(SDL_Window *window, int x, int y)
{
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in before it will fill the struct.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0xDEADBEEF;
    Display *display = info.info.x11.display;
    // XSync flushes the request queue and waits until the server has processed every earlier
    // request, so the read sees what was drawn.
    XSync(display, False);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || x < 0 || y < 0 ||
        x >= attributes.width || y >= attributes.height)
        return 0xDEADBEEF;
    XImage *image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xDEADBEEF;
    // Only the low 24 bits of the pixel value are kept, dropping any top byte.
    uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool XWindowSize(SDL_Window *window, int *width, int *height)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    XSync(info.info.x11.display, False);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}
