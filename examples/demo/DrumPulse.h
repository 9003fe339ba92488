// A drum's pulse, from its track in demo.sync: the track counts the drum's
// hits (a step key one higher on each hit row), so a count that differs from
// the last frame's is a hit now, however many rows the frame skipped. The
// pulse is 1 at the hit and dies away on the clock.
#pragma once

namespace demo {

class DrumPulse {
public:
    // How fast the pulse dies: it is e^(-decayPerSecond x seconds since the hit).
    explicit DrumPulse(double decayPerSecond) : decayPerSecond_(decayPerSecond) {}

    // The track's count at this frame, and the clock (seconds). The count is
    // 0 before the music starts.
    void Follow(float count, double now)
    {
        if (count == count_)
            return;
        count_ = count;
        hitTime_ = now;
    }
    float Strength(double now) const;

private:
    double decayPerSecond_;
    float count_ = 0.0f;
    double hitTime_ = -100.0; // long before the start: no pulse
};

} // namespace demo
