/*
 * Computes a drum's pulse from the time since its last hit; with decay 7, 0.1 s after a hit it is
 * e^-0.7, about 0.5.
 */
#include "DrumPulse.h"

#include <cmath>

namespace demo {

float DrumPulse::Strength(double now) const
{
    return static_cast<float>(std::exp(-(now - hitTime_) * decayPerSecond_));
}

} // namespace demo
