#include "platform/win/Win32.h"

#include <cstdio>

// Every box is reported on standard error as "caption: text", so that a
// headless run still tells the user what happened.
int MessageBoxA(HWND, const char *text, const char *caption, UINT)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    return IDOK;
}

HWND GetForegroundWindow()
{
    return nullptr;
}
