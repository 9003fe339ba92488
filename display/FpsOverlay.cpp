/*
 * Draws a frame-rate line on the back buffer. DrawFpsOverlay counts frames into the shared
 * TheFrameRateMeter and, at most once a second, turns that count into a rate. It then hands the
 * formatted line to DrawScreenText, which writes it through the surface's device context.
 */
#include "display/FpsOverlay.h"

#include "display/DisplayState.h"

#include <cstdio>
#include <cstring>

FrameRateMeter TheFrameRateMeter;

void DrawFpsOverlay()
{
    if (TheDisplay.ShowFps == 0)
        return;
    FrameRateMeter &meter = TheFrameRateMeter;
    float now = static_cast<float>(timeGetTime()) * 0.001f;
    ++meter.frames;
    float sinceLast = now - meter.lastMeasurement;
    // After more than a second the rate becomes frames over elapsed time, so 90 frames in 1.5 s
    // gives 60. Until then the last rate keeps being shown.
    if (sinceLast > 1.0f) {
        meter.rate = static_cast<float>(meter.frames) / sinceLast;
        meter.frames = 0;
        meter.lastMeasurement = now;
    } else if (sinceLast < 0.0f) {
        // The millisecond clock wrapped: measure afresh from here.
        meter.frames = 0;
        meter.lastMeasurement = now;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%7.02f fps (%dx%dx%d)", static_cast<double>(meter.rate),
                  TheDisplay.Width, TheDisplay.Height, TheDisplay.BitsPerPixel);
    DrawScreenText(0, 0, text);
}

HRESULT DrawScreenText(int32_t x, int32_t y, const char *text)
{
    IDirectDrawSurface7 *surface = TheDisplay.BackBuffer;
    if (surface == nullptr)
        return DD_OK;
    HDC dc = nullptr;
    HRESULT result = surface->GetDC(&dc);
    if (FAILED(result))
        return result;
    SetTextColor(dc, 0x00FFFFFF);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::strlen(text)), nullptr);
    return surface->ReleaseDC(dc);
}
