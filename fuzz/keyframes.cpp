// The keyframe evaluator: a track of keys with any values, spline parameters
// and frames (in file order, as the scene reader keeps them), evaluated at
// frames of any value.
#include "fuzz/FuzzSupport.h"

#include "scene/Keyframes.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t kMostKeys = 64;
constexpr int kFramesEvaluated = 8;

MotionKey TakeKey(InputReader &input)
{
    MotionKey key;
    for (float &value : key.value)
        value = input.Take<float>();
    key.tension = input.Take<float>();
    key.continuity = input.Take<float>();
    key.bias = input.Take<float>();
    key.linear = input.Take<uint8_t>() & 1;
    key.frame = input.Take<int32_t>();
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputReader input(data, size);
    Motion motion;
    motion.endBehavior = input.Take<int16_t>();
    motion.keyCount = std::min<int32_t>(input.Take<uint8_t>(), kMostKeys);
    float frames[kFramesEvaluated];
    for (float &frame : frames)
        frame = input.Take<float>();
    if (motion.keyCount > 0) {
        motion.keys = std::make_unique<MotionKey[]>(static_cast<size_t>(motion.keyCount));
        for (int32_t i = 0; i < motion.keyCount; ++i)
            motion.keys[i] = TakeKey(input);
        motion.lastFrame = motion.keys[motion.keyCount - 1].frame;
    }
    for (float frame : frames)
        EvaluateMotion(motion, frame);
    return 0;
}
