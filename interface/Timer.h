// The host's clock in scene frames.
#pragma once

#include <cstdint>

// The clock's start (milliseconds of the system clock) and its rate, set by
// SetZeroTimer; zero at load, so that the timer reads 0 until then.
struct HostTimer {
    uint32_t base;
    float framesPerMillisecond;
};
extern HostTimer TheHostTimer;

// Restarts the timer at the current scene's frame rate (ends the process
// when no scene is current).
void SetZeroTimer();

// Scene frames since SetZeroTimer; 0 before the first one. Right across a
// wrap of the millisecond clock.
float GetTimer();
