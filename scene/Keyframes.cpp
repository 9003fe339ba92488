#include "scene/Keyframes.h"

#include "scene/SplineSegment.h"

#include <cmath>
#include <cstdint>


namespace {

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

SplineKeyShape ShapeOf(const MotionKey &key)
{
    return {key.frame, key.tension, key.continuity, key.bias};
}

void EvaluateSpline(Motion &motion, int32_t index0, float t)
{
    const MotionKey *keys = motion.keys.get();
    const MotionKey &k0 = keys[index0];
    const MotionKey &k1 = keys[index0 + 1];
    const MotionKey *previous = index0 > 0 ? &keys[index0 - 1] : nullptr;
    const MotionKey *following = index0 + 2 < motion.keyCount ? &keys[index0 + 2] : nullptr;
    const SplineKeyShape previousShape = previous != nullptr ? ShapeOf(*previous) : SplineKeyShape{};
    const SplineKeyShape followingShape = following != nullptr ? ShapeOf(*following) : SplineKeyShape{};
    const SplineSegment segment =
        MakeSplineSegment(previous != nullptr ? &previousShape : nullptr, ShapeOf(k0), ShapeOf(k1),
                          following != nullptr ? &followingShape : nullptr, motion.lastFrame, t);

    for (int i = 0; i < kMotionChannels; ++i)
        motion.current[i] = SplineValue(segment, previous != nullptr ? previous->value[i] : 0.0f, k0.value[i],
                                        k1.value[i], following != nullptr ? following->value[i] : 0.0f);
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
        EvaluateSpline(motion, index0, t);
}
