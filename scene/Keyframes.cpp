#include "scene/Keyframes.h"

#include "math/Matrix.h"

#include <cmath>
#include <cstdint>


namespace {

// Frame differences of two keys: exact in 64 bits, then a float.
float FrameSpan(int32_t from, int32_t to)
{
    return static_cast<float>(static_cast<int64_t>(to) - static_cast<int64_t>(from));
}

// The frame a request past the last key evaluates at. A repeating track
// wraps into (0, lastFrame], so exactly twice the last frame gives the last
// frame, not 0; the wrap is a remainder, never a loop. A track that ends at
// frame 0 or before has nothing to repeat and holds instead.
float EndOfTrackFrame(const Motion &motion, float frame)
{
    const float lastFrame = static_cast<float>(motion.lastFrame);
    if (!(frame > lastFrame))
        return frame;
    if (motion.endBehavior != kEndBehaviorRepeat || motion.lastFrame <= 0)
        return lastFrame;
    const double wrapped = std::fmod(static_cast<double>(frame), static_cast<double>(motion.lastFrame));
    return wrapped == 0.0 ? lastFrame : static_cast<float>(wrapped);
}

void CopyValues(Motion &motion, const MotionKey &key)
{
    for (int i = 0; i < kMotionChannels; ++i)
        motion.current[i] = key.value[i];
}

// The segment [k0, k0 + 1] the frame lies in: the first key whose successor
// is not before the frame, stopping at the last segment.
int32_t FindSegment(const Motion &motion, float frame)
{
    int32_t k0 = 0;
    while (k0 < motion.keyCount - 2 && frame > static_cast<float>(motion.keys[k0 + 1].frame))
        ++k0;
    return k0;
}

void EvaluateLinear(Motion &motion, const MotionKey &k0, const MotionKey &k1, float t)
{
    for (int i = 0; i < kMotionChannels; ++i)
        motion.current[i] = k0.value[i] + t * (k1.value[i] - k0.value[i]);
}

void EvaluateSpline(Motion &motion, int32_t index0, float length, float t)
{
    const MotionKey *keys = motion.keys.get();
    const MotionKey &k0 = keys[index0];
    const MotionKey &k1 = keys[index0 + 1];
    const HermiteWeights h = HermiteBasis(t);

    const float a0 = (1.0f - k0.tension) * (1.0f + k0.continuity) * (1.0f + k0.bias);
    const float b0 = (1.0f - k0.tension) * (1.0f - k0.continuity) * (1.0f - k0.bias);
    const float a1 = (1.0f - k1.tension) * (1.0f + k1.bias) * (1.0f - k1.continuity);
    const float b1 = (1.0f - k1.tension) * (1.0f - k1.bias) * (1.0f + k1.continuity);

    // A key counts as the first when it lies at frame 0 and as the last when
    // it lies at the track's last frame. A key without a neighbour in the
    // array, or whose neighbour would span no frames, also gets a one-sided
    // tangent.
    const MotionKey *previous = nullptr;
    float adjust0 = 0.0f;
    if (k0.frame != 0 && index0 > 0) {
        const float span = FrameSpan(keys[index0 - 1].frame, k1.frame);
        if (span != 0.0f) {
            previous = &keys[index0 - 1];
            adjust0 = length / span;
        }
    }
    const MotionKey *following = nullptr;
    float adjust1 = 0.0f;
    if (k1.frame != motion.lastFrame && index0 + 2 < motion.keyCount) {
        const float span = FrameSpan(k0.frame, keys[index0 + 2].frame);
        if (span != 0.0f) {
            following = &keys[index0 + 2];
            adjust1 = length / span;
        }
    }

    for (int i = 0; i < kMotionChannels; ++i) {
        const float v0 = k0.value[i];
        const float v1 = k1.value[i];
        const float d = v1 - v0;
        const float m0 = previous != nullptr ? adjust0 * (a0 * (v0 - previous->value[i]) + b0 * d)
                                             : 0.5f * (a0 + b0) * d;
        const float m1 = following != nullptr ? adjust1 * (a1 * d + b1 * (following->value[i] - v1))
                                              : 0.5f * (a1 + b1) * d;
        motion.current[i] = v0 * h.h1 + v1 * h.h2 + m0 * h.h3 + m1 * h.h4;
    }
}

} // namespace

void EvaluateMotion(Motion &motion, float frame)
{
    if (motion.keyCount < 1 || motion.keys == nullptr)
        return;
    const float f = EndOfTrackFrame(motion, frame);
    if (motion.keyCount == 1) {
        CopyValues(motion, motion.keys[0]);
        return;
    }

    const int32_t index0 = FindSegment(motion, f);
    const MotionKey &k0 = motion.keys[index0];
    const MotionKey &k1 = motion.keys[index0 + 1];
    const float length = FrameSpan(k0.frame, k1.frame);
    // Two keys on one frame: the track jumps there, to the later key.
    if (length == 0.0f) {
        CopyValues(motion, k1);
        return;
    }
    const float t = (f - static_cast<float>(k0.frame)) / length;
    if (k1.linear != 0)
        EvaluateLinear(motion, k0, k1, t);
    else
        EvaluateSpline(motion, index0, length, t);
}
