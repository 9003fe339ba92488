// The frame-rate line drawn over the picture when the user asked for it, and
// the text drawing it uses.
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstdint>

// The measured frame rate: frames counted since the last measurement, when
// that was (seconds of the millisecond clock) and the last rate found.
struct FrameRateMeter {
    int32_t frames;
    float lastMeasurement;
    float rate;
};
extern FrameRateMeter TheFrameRateMeter;

// With ShowFps on: counts the frame, measures the rate once more than a
// second has passed, and draws "<rate> fps (<w>x<h>x<bits>)" at the top-left
// corner of the back buffer.
void DrawFpsOverlay();

// One line of white text with a transparent background at (x, y) on the
// back buffer; the surface's result (0 without a back buffer).
HRESULT DrawScreenText(int32_t x, int32_t y, const char *text);
