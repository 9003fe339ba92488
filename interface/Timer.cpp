#include "interface/Timer.h"

#include "interface/Engine.h"
#include "scene/CurrentScene.h"

#include <cstdio>
#include <cstring>

FrameRateMeter TheFrameRateMeter;

void SetZeroTimer()
{
    TheEngine.TimerBase = timeGetTime();
    float millisecondsPerFrame = 1000.0f / CurrentSceneFramesPerSecond();
    TheEngine.FramesPerMillisecond = 1.0f / millisecondsPerFrame;
}

float GetTimer()
{
    uint32_t elapsed = timeGetTime() - TheEngine.TimerBase; // unsigned: a clock wrap cancels out
    return static_cast<float>(elapsed) * TheEngine.FramesPerMillisecond;
}

void DrawFpsOverlay()
{
    if (TheEngine.ShowFps == 0)
        return;
    FrameRateMeter &meter = TheFrameRateMeter;
    float now = static_cast<float>(timeGetTime()) * 0.001f;
    ++meter.frames;
    float sinceLast = now - meter.lastMeasurement;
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
                  TheEngine.Width, TheEngine.Height, TheEngine.BitsPerPixel);
    DrawScreenText(0, 0, text);
}

HRESULT DrawScreenText(int32_t x, int32_t y, const char *text)
{
    IDirectDrawSurface7 *surface = TheEngine.BackBuffer;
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
