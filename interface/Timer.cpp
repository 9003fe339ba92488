/*
 * Counts scene frames from a start on the system clock. At 30 frames per second the rate is 0.03
 * frames per millisecond, so 500 ms reads as 15 frames.
 */
#include "interface/Timer.h"

#include "platform/win/Win32.h"
#include "scene/CurrentScene.h"

HostTimer TheHostTimer;

void SetZeroTimer()
{
    TheHostTimer.base = timeGetTime();
    float millisecondsPerFrame = 1000.0f / CurrentSceneFramesPerSecond();
    TheHostTimer.framesPerMillisecond = 1.0f / millisecondsPerFrame;
}

float GetTimer()
{
    uint32_t elapsed = timeGetTime() - TheHostTimer.base; // unsigned: a clock wrap cancels out
    return static_cast<float>(elapsed) * TheHostTimer.framesPerMillisecond;
}
