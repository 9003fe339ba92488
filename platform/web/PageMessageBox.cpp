// Message boxes on the web: a box over the page with the engine's text. It
// does not wait for a click: a fatal error's box stays on the page while the
// engine ends, so the page never hangs on it; other boxes close on a click.
// Every box is also reported on the console as "caption: text".
#include "platform/win/Win32.h"

#include <emscripten.h>

#include <cstdio>

namespace {

// clang-format off
EM_JS(void, ShowBoxOnPage, (const char *caption, const char *text, int isError), {
    Module.veltraShowBox(UTF8ToString(caption), UTF8ToString(text), isError !== 0);
});
// clang-format on

} // namespace

int MessageBoxA(HWND, const char *text, const char *caption, UINT style)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    ShowBoxOnPage(caption ? caption : "", text ? text : "", (style & MB_ICONMASK) == MB_ICONERROR);
    return IDOK;
}
