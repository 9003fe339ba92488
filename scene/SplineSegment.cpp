/*
 * Builds a spline segment's shared factors once and then evaluates any number of channels against
 * them. MakeSplineSegment computes the Hermite weights at t and each end's tension, continuity and
 * bias factors, and SplineValue combines those with one channel's four key values. SplineValue
 * reads adjust0 and adjust1 only when hasPrevious and hasFollowing are set, so a segment must come
 * from MakeSplineSegment before it is evaluated.
 */
#include "scene/SplineSegment.h"

float FrameSpan(int32_t from, int32_t to)
{
    // Subtracting in 64 bits keeps keys far apart, such as -2e9 and 2e9, from overflowing int32;
    // only the final difference is rounded to float.
    return static_cast<float>(static_cast<int64_t>(to) - static_cast<int64_t>(from));
}

SplineSegment MakeSplineSegment(const SplineKeyShape *previous, const SplineKeyShape &k0, const SplineKeyShape &k1,
                                const SplineKeyShape *following, int32_t lastFrame, float t)
{
    SplineSegment segment{};
    segment.h = HermiteBasis(t);
    segment.a0 = (1.0f - k0.tension) * (1.0f + k0.continuity) * (1.0f + k0.bias);
    segment.b0 = (1.0f - k0.tension) * (1.0f - k0.continuity) * (1.0f - k0.bias);
    segment.a1 = (1.0f - k1.tension) * (1.0f + k1.bias) * (1.0f - k1.continuity);
    segment.b1 = (1.0f - k1.tension) * (1.0f - k1.bias) * (1.0f + k1.continuity);

    const float length = FrameSpan(k0.frame, k1.frame);
    // adjust0 is this segment's length over the span from the previous key to k1: keys at frames
    // 0, 10 and 30 give 20 / 30 for the segment from 10 to 30.
    if (k0.frame != 0 && previous != nullptr) {
        const float span = FrameSpan(previous->frame, k1.frame);
        // A zero span would divide by zero, so the flag stays false and SplineValue uses the
        // one-sided tangent instead.
        if (span != 0.0f) {
            segment.hasPrevious = true;
            segment.adjust0 = length / span;
        }
    }
    if (k1.frame != lastFrame && following != nullptr) {
        const float span = FrameSpan(k0.frame, following->frame);
        if (span != 0.0f) {
            segment.hasFollowing = true;
            segment.adjust1 = length / span;
        }
    }
    return segment;
}

float SplineValue(const SplineSegment &segment, float previous, float v0, float v1, float following)
{
    const float d = v1 - v0;
    // Without a neighbour the tangent is the chord d scaled by the mean of a and b; with tension,
    // continuity and bias all 0 that mean is 1, so the tangent is d itself.
    const float m0 = segment.hasPrevious ? segment.adjust0 * (segment.a0 * (v0 - previous) + segment.b0 * d)
                                         : 0.5f * (segment.a0 + segment.b0) * d;
    const float m1 = segment.hasFollowing ? segment.adjust1 * (segment.a1 * d + segment.b1 * (following - v1))
                                          : 0.5f * (segment.a1 + segment.b1) * d;
    const HermiteWeights &h = segment.h;
    return v0 * h.h1 + v1 * h.h2 + m0 * h.h3 + m1 * h.h4;
}
