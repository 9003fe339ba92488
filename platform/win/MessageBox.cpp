#include "platform/win/Window.h"

#include <SDL.h>

#include <cstdio>

// Every box is reported on standard error as "caption: text", so that a
// headless run still tells the user what happened. A box is shown only when
// there is a display and VELTRA_HEADLESS is not 1, so headless runs and tests
// never wait for a click.
int MessageBoxA(HWND owner, const char *text, const char *caption, UINT style)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    if (PlatformIsHeadless())
        return IDOK;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((style & MB_ICONMASK) == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if ((style & MB_ICONMASK) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "",
                             SdlWindowOf(LiveWindow(owner)));
    return IDOK;
}
