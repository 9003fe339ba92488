// One segment of the tension/continuity/bias spline, one channel at a time:
// the motion keys' evaluation (scene/Keyframes.cpp) and the sync library's
// TCB keys (sync/Evaluate.cpp) both go through it.
#pragma once

#include "math/Matrix.h"

#include <cstdint>

// A key as the spline's shape sees it: its frame and its parameters.
struct SplineKeyShape {
    int32_t frame = 0;
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
};

// Everything of a segment that all its channels share: the Hermite weights
// at the segment's parameter and the tangent factors of both ends.
struct SplineSegment {
    HermiteWeights h;
    float a0, b0, a1, b1;
    bool hasPrevious;  // the start's tangent uses the key before it
    float adjust0;
    bool hasFollowing; // the end's tangent uses the key after it
    float adjust1;
};

// Frame differences of two keys: exact in 64 bits, then a float.
float FrameSpan(int32_t from, int32_t to);

// The segment from k0 to k1 at parameter t (0 at k0, 1 at k1). previous and
// following are the keys before k0 and after k1, null where there are none.
// A key counts as the first when it lies at frame 0 and as the last when it
// lies at lastFrame; such a key, one without a neighbour, or one whose
// neighbour would span no frames gets a one-sided tangent.
SplineSegment MakeSplineSegment(const SplineKeyShape *previous, const SplineKeyShape &k0, const SplineKeyShape &k1,
                                const SplineKeyShape *following, int32_t lastFrame, float t);

// One channel's value on the segment, from the channel's values at the four
// keys (those of missing neighbours are not read).
float SplineValue(const SplineSegment &segment, float previous, float v0, float v1, float following);
