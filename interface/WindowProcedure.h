// The engine window's message handling: the host's input callbacks, the
// Escape key and the shut-down when the window goes.
#pragma once

#include "platform/win/Win32.h"

LRESULT EngineWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
