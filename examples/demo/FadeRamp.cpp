/*
 * Turns a fade track's step value into a level from 0 to 255 that ramps linearly from the row on
 * which the value changed.
 */
#include "FadeRamp.h"

#include <algorithm>
#include <cmath>

namespace demo {

void FadeRamp::Follow(float value, float rows)
{
    if (value == value_)
        return;
    value_ = value;
    start_ = std::floor(rows);
}

float FadeRamp::Level(float rows) const
{
    if (value_ > 0.0f)
        return 255.0f * std::clamp((rows - start_) / value_, 0.0f, 1.0f);
    if (value_ < 0.0f) {
        const float ramp = -value_;
        // A value of -4 set on row 10 gives, at row 12, 255 x (14 - 12) / 4 = 127.5.
        return 255.0f * std::clamp((start_ + ramp - rows) / ramp, 0.0f, 1.0f);
    }
    return 0.0f;
}

} // namespace demo
