/*
 * Checks EvaluateMotion, which fills a track's current values for a frame from its keys. Track
 * builds a track from short key lists, and At evaluates it and reads channel 0. The cases cover
 * repeating against holding past the last key, linear segments, and Hermite curves shaped by
 * tension, continuity and bias. They also cover bad input: shared frames, unordered keys, extreme
 * or non-finite frames and empty tracks.
 */
#include "scene/Keyframes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {

struct KeyValues {
    int32_t frame;
    float value;
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    int32_t linear = 0;
};

// A track whose channel 0 carries the values; channel 4 carries twice them,
// so every channel is seen to be evaluated.
Motion Track(std::initializer_list<KeyValues> keys, int16_t endBehavior = 0)
{
    Motion motion;
    motion.keyCount = static_cast<int32_t>(keys.size());
    motion.keys.reset(new MotionKey[keys.size()]());
    int i = 0;
    for (const KeyValues &given : keys) {
        MotionKey &key = motion.keys[i++];
        key.value[0] = given.value;
        key.value[4] = 2.0f * given.value;
        key.tension = given.tension;
        key.continuity = given.continuity;
        key.bias = given.bias;
        key.linear = given.linear;
        key.frame = given.frame;
    }
    motion.lastFrame = motion.keys[motion.keyCount - 1].frame;
    motion.endBehavior = endBehavior;
    return motion;
}

float At(Motion &motion, float frame)
{
    EvaluateMotion(motion, frame);
    // Checked on every evaluation, so any channel left out of the interpolation shows up.
    EXPECT_EQ(motion.current[4], 2.0f * motion.current[0]) << "frame " << frame;
    return motion.current[0];
}

} // namespace

TEST(Keyframes, SingleKeyGivesItsValuesAtEveryFrame)
{
    for (int16_t behavior : {0, 1, 2}) {
        Motion motion = Track({{0, 7.5f}}, behavior);
        motion.keys[0].value[8] = -3.0f;
        for (float frame : {-10.0f, 0.0f, 0.5f, 100.0f}) {
            EvaluateMotion(motion, frame);
            EXPECT_EQ(motion.current[0], 7.5f);
            EXPECT_EQ(motion.current[8], -3.0f);
        }
    }
}

TEST(Keyframes, RepeatingTrackWrapsIntoItsRange)
{
    // Linear from 0 to 30, so each frame's value equals the frame it wraps to; for example, 45
    // gives 15 and 3000015 gives 15.
    Motion motion = Track({{0, 0.0f}, {30, 30.0f, 0, 0, 0, 1}}, kEndBehaviorRepeat);
    struct Case {
        float frame, equivalent;
    };
    for (const Case &c : {Case{45, 15}, Case{60, 30}, Case{75, 15}, Case{30.5f, 0.5f}, Case{3000015.0f, 15}}) {
        const float expected = At(motion, c.equivalent);
        EXPECT_EQ(At(motion, c.frame), expected) << "frame " << c.frame;
    }
    // A frame that is an exact multiple of the end gives the last key, 30, not the first.
    EXPECT_EQ(At(motion, 60.0f), 30.0f);
    // A frame far beyond any loop count still wraps at once.
    const float far = At(motion, 3e30f);
    EXPECT_GE(far, 0.0f);
    EXPECT_LE(far, 30.0f);
}

TEST(Keyframes, HoldingTrackGivesTheLastKeyBeyondIt)
{
    for (int16_t behavior : {0, 1, 5}) {
        Motion motion = Track({{0, 1.0f}, {10, 4.0f, 0.3f}, {20, -2.0f, 0.0f, 0.5f}}, behavior);
        for (float frame : {20.5f, 21.0f, 1e9f})
            EXPECT_EQ(At(motion, frame), -2.0f);
    }
}

TEST(Keyframes, FrameOnAKeyGivesThatKeysValues)
{
    Motion motion = Track({{0, 1.0f}, {10, 4.0f, 0.3f, -0.2f, 0.1f}, {25, -2.0f}, {40, 6.0f}});
    EXPECT_EQ(At(motion, 0.0f), 1.0f);
    EXPECT_EQ(At(motion, 10.0f), 4.0f);
    EXPECT_EQ(At(motion, 25.0f), -2.0f);
    EXPECT_EQ(At(motion, 40.0f), 6.0f);
}

TEST(Keyframes, LinearFlagOfTheLaterKeyMakesItsSegmentStraight)
{
    // Only the segment ending at the linear key, frames 0 to 10, is straight.
    Motion motion = Track({{0, 0.0f}, {10, 10.0f, 0, 0, 0, 1}, {20, 0.0f}});
    EXPECT_EQ(At(motion, 2.5f), 2.5f);
    EXPECT_EQ(At(motion, 7.0f), 7.0f);
    // The segment after the linear key is a spline again.
    EXPECT_NE(At(motion, 12.5f), 7.5f);
}

TEST(Keyframes, ZeroTensionBetweenTwoKeysIsAStraightLine)
{
    // Both end keys get the chord 10 as tangent, and the Hermite curve with equal chord tangents
    // is the line.
    Motion motion = Track({{0, 0.0f}, {10, 10.0f}});
    EXPECT_EQ(At(motion, 5.0f), 5.0f);
    EXPECT_EQ(At(motion, 2.5f), 2.5f);
}

TEST(Keyframes, FullTensionEasesInAndOut)
{
    // Tension 1 zeroes both tangents, leaving 3t^2 - 2t^3: at t = 0.25 that is 0.15625, times 10.
    Motion motion = Track({{0, 0.0f, 1.0f}, {10, 10.0f, 1.0f}});
    EXPECT_EQ(At(motion, 5.0f), 5.0f);
    EXPECT_EQ(At(motion, 2.5f), 1.5625f);
}

TEST(Keyframes, ContinuityAndBiasShapeOneSidedTangents)
{
    // a + b = 2.5 at both keys: both tangents are 12.5.
    Motion motion = Track({{0, 0.0f, 0.0f, 0.5f, 0.5f}, {10, 10.0f, 0.0f, 0.5f, -0.5f}});
    // At t = 0.25 the Hermite weights are 0.140625 and -0.046875 for the tangents and 0.15625 for
    // the end value: 1.7578125 - 0.5859375 + 1.5625.
    EXPECT_EQ(At(motion, 2.5f), 2.734375f);
}

TEST(Keyframes, InnerKeysUseTangentsAcrossTheirNeighbours)
{
    Motion even = Track({{0, 0.0f}, {10, 10.0f}, {30, 0.0f}});
    // The middle key's tangent is 0 (rise then fall), and the end tangents are the chords 10 and
    // -10; at t = 0.5 this gives 5 + 0.125 x 10 = 6.25 on both sides.
    EXPECT_EQ(At(even, 5.0f), 6.25f);
    EXPECT_EQ(At(even, 20.0f), 6.25f);

    Motion biased = Track({{0, 0.0f}, {10, 10.0f, 0.0f, 0.0f, 0.5f}, {20, 30.0f}});
    // Bias 0.5 weights the incoming chord 10 by 0.75 and the outgoing 20 by 0.25, a tangent of
    // 12.5: 5 + 0.125 x (10 - 12.5) = 4.6875, and past the key 5 + 1.5625 + 15 - 2.5 = 19.0625.
    EXPECT_EQ(At(biased, 5.0f), 4.6875f);
    EXPECT_EQ(At(biased, 15.0f), 19.0625f);
}

TEST(Keyframes, NegativeFrameExtendsTheFirstSegment)
{
    Motion motion = Track({{0, 0.0f}, {10, 10.0f}});
    EXPECT_EQ(At(motion, -5.0f), -5.0f);
    Motion eased = Track({{0, 0.0f, 1.0f}, {10, 10.0f, 1.0f}});
    // The Hermite cubic 3t^2 - 2t^3 at t = -0.5.
    EXPECT_EQ(At(eased, -5.0f), 10.0f * (3.0f * 0.25f + 2.0f * 0.125f));
}

TEST(Keyframes, FirstKeyAfterFrameZeroGetsAOneSidedTangent)
{
    Motion motion = Track({{10, 0.0f}, {20, 10.0f}, {30, 0.0f}});
    // The same shape as the even track moved 10 frames, so 15 gives 6.25; a frame before the first
    // key only has to come out finite.
    EXPECT_EQ(At(motion, 15.0f), 6.25f);
    EXPECT_EQ(At(motion, 10.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(At(motion, 5.0f)));
}

TEST(Keyframes, KeysSharingAFrameJumpToTheLaterKey)
{
    Motion motion = Track({{0, 1.0f}, {0, 5.0f}, {10, 8.0f}});
    EXPECT_EQ(At(motion, 0.0f), 5.0f);
    EXPECT_EQ(At(motion, -3.0f), 5.0f);
    EXPECT_EQ(At(motion, 10.0f), 8.0f);

    Motion middle = Track({{0, 0.0f}, {10, 4.0f}, {10, 6.0f}, {20, 9.0f}});
    // Within the list, the segment ending at frame 10 gives 4; frames beside the zero-length
    // segment are only required to be finite.
    EXPECT_EQ(At(middle, 10.0f), 4.0f);
    EXPECT_TRUE(std::isfinite(At(middle, 15.0f)));
    EXPECT_TRUE(std::isfinite(At(middle, 5.0f)));
}

TEST(Keyframes, RepeatingTrackEndingAtFrameZeroOrBeforeHolds)
{
    // With the end at frame 0 or earlier there is no range to wrap into, and the last key is held.
    Motion atZero = Track({{0, 1.0f}, {0, 5.0f}}, kEndBehaviorRepeat);
    EXPECT_EQ(At(atZero, 100.0f), 5.0f);
    Motion negative = Track({{-20, 1.0f}, {-10, 3.0f}}, kEndBehaviorRepeat);
    EXPECT_EQ(At(negative, 100.0f), 3.0f);
    Motion single = Track({{0, 2.0f}}, kEndBehaviorRepeat);
    EXPECT_EQ(At(single, 1e30f), 2.0f);
}

TEST(Keyframes, ExtremeFramesStayInsideTheKeyArray)
{
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t highest = std::numeric_limits<int32_t>::max();
    Motion wide = Track({{lowest, -1.0f}, {0, 0.0f}, {highest, 1.0f}});
    EXPECT_EQ(At(wide, 0.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(At(wide, 1e6f)));

    Motion unordered = Track({{0, 0.0f}, {30, 3.0f}, {10, 1.0f}, {20, 2.0f}}, kEndBehaviorRepeat);
    for (float frame : {-1.0f, 5.0f, 15.0f, 25.0f, 35.0f, 1e7f})
        EvaluateMotion(unordered, frame);

    Motion nan = Track({{0, 0.0f}, {10, 10.0f}}, kEndBehaviorRepeat);
    EvaluateMotion(nan, std::numeric_limits<float>::quiet_NaN());
    EvaluateMotion(nan, std::numeric_limits<float>::infinity());
}

TEST(Keyframes, TrackWithoutKeysIsLeftAsItIs)
{
    Motion motion;
    motion.current[0] = 3.0f;
    EvaluateMotion(motion, 5.0f);
    EXPECT_EQ(motion.current[0], 3.0f);
}
