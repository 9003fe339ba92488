// The sound library started once on its "No sound" device with a clock the
// fuzz target moves on by hand, so that playing renders (and decodes) a
// known stretch of music at the moment a position is asked for.
#pragma once

#include <cstdint>

void StartFuzzSound();

// Moves the sound clock on; the next position query renders what is due.
void AdvanceSoundClock(uint32_t milliseconds);
