/*
 * Shows the engine's message boxes. One is a fatal error box that ends the process; the other two
 * return once closed and are owned by the foreground window or the engine window.
 */
#include "interface/FatalError.h"
#include "interface/ProcessEnd.h"

#include "interface/Engine.h"
#include "platform/win/Win32.h"

#include <cstdarg>
#include <cstdio>

void FatalError(const char *text)
{
    MessageBoxA(GetForegroundWindow(), text, "Error", MB_ICONERROR);
    EndProcessWithFailure();
}

void ShowMessage(const char *caption, const char *format, ...)
{
    // Longer text is cut by vsnprintf, which still ends the buffer with a terminator.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    MessageBoxA(GetForegroundWindow(), text, caption, MB_OK);
}

void ShowNotice(const char *text)
{
    MessageBoxA(TheEngine.Window, text, " ", MB_OK);
}
