// A sprite's fade, from its track in demo.sync. The track's step keys say
// what the sprite does from their row on: 0 hidden, n above 0 fades it in
// over n rows (then it stays), n below 0 fades it out over -n rows (then it
// is hidden). A ramp starts on the row where the demo first sees the new
// value: the key's own row, since every row lasts several frames.
#pragma once

namespace demo {

class FadeRamp {
public:
    // The track's value at this frame, and the music's position in played
    // rows from its start (the fraction of the row included).
    void Follow(float value, float rows);
    // 0 (hidden) to 255 (fully shown) at that position.
    float Level(float rows) const;

private:
    float value_ = 0.0f; // hidden before the music starts
    float start_ = 0.0f; // the row the ramp starts on
};

} // namespace demo
