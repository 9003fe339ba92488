// Keyframe tracks: the nine-channel motion of a scene node and the
// one-channel envelope of a scalar scene parameter.
#pragma once

#include <cstdint>
#include <memory>

// Channel order of a motion: position x, y, z; heading, pitch, bank in
// degrees; scale x, y, z. An envelope uses channel 0 only.
constexpr int kMotionChannels = 9;

struct MotionKey {
    float value[kMotionChannels] = {};
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    int32_t linear = 0; // non-zero: the segment that ends at this key is straight
    int32_t frame = 0;
};

// End behaviour that repeats the track; every other value holds the last key.
constexpr int16_t kEndBehaviorRepeat = 2;

struct Motion {
    std::unique_ptr<MotionKey[]> keys; // keyCount keys in file order
    int32_t keyCount = 0;
    int32_t lastFrame = 0;             // frame of the last key
    int16_t endBehavior = 0;
    float current[kMotionChannels] = {}; // the values at the frame last evaluated
};

// A scalar that is either constant or keyed by a one-channel track.
struct Envelope {
    float value = 0.0f;
    int32_t enveloped = 0;
    Motion track;
};
