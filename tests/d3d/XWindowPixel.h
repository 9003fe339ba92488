// Reading back what the X server shows in a window, for the window tests
// (kept apart: the X headers' macros clash with GoogleTest's names).
#pragma once

#include <cstdint>

struct SDL_Window;

// The pixel (x, y) of the window, y counted from the top, as 0xRRGGBB;
// 0xDEADBEEF when the window is not an X11 window or cannot be read.
uint32_t XWindowPixel(SDL_Window *window, int x, int y);

// The size the X server gives the window; false when it cannot be asked.
bool XWindowSize(SDL_Window *window, int *width, int *height);
