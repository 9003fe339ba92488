#include "sync/Evaluate.h"

#include "scene/SplineSegment.h"

#include <algorithm>

namespace {

SplineKeyShape ShapeOf(const PlacedKey &key)
{
    return {key.playedRow, key.tension, key.continuity, key.bias};
}

// A TCB segment through the engine's spline, the keys' played rows as its
// frames and the track's last key as its last frame.
float TcbValue(const PlacedKey *keys, size_t count, size_t index0, float t)
{
    const PlacedKey &k0 = keys[index0];
    const PlacedKey &k1 = keys[index0 + 1];
    const PlacedKey *previous = index0 > 0 ? &keys[index0 - 1] : nullptr;
    const PlacedKey *following = index0 + 2 < count ? &keys[index0 + 2] : nullptr;
    const SplineKeyShape previousShape = previous != nullptr ? ShapeOf(*previous) : SplineKeyShape{};
    const SplineKeyShape followingShape = following != nullptr ? ShapeOf(*following) : SplineKeyShape{};
    const SplineSegment segment =
        MakeSplineSegment(previous != nullptr ? &previousShape : nullptr, ShapeOf(k0), ShapeOf(k1),
                          following != nullptr ? &followingShape : nullptr, keys[count - 1].playedRow, t);
    return SplineValue(segment, previous != nullptr ? previous->value : 0.0f, k0.value, k1.value,
                       following != nullptr ? following->value : 0.0f);
}

float SegmentValue(const PlacedKey *keys, size_t count, size_t index0, float t)
{
    const float v0 = keys[index0].value;
    const float v1 = keys[index0 + 1].value;
    switch (keys[index0].type) {
    case KeyType::Step:
        return v0;
    case KeyType::Linear:
        return v0 + t * (v1 - v0);
    case KeyType::Smooth:
        return v0 + t * t * (3.0f - 2.0f * t) * (v1 - v0);
    case KeyType::Ramp:
        return v0 + t * t * (v1 - v0);
    case KeyType::Tcb:
        return TcbValue(keys, count, index0, t);
    }
    return v0;
}

// The segment [index, index + 1] whose keys enclose the played row (the
// first key at or before it): the segment used last or the one after it,
// as a host moves forward a little every frame, else a binary search.
size_t FindSegment(const PlacedKey *keys, size_t count, double playedRow, size_t last)
{
    for (size_t index = last; index <= last + 1 && index + 1 < count; ++index)
        if (keys[index].playedRow <= playedRow && playedRow < keys[index + 1].playedRow)
            return index;
    const PlacedKey *after = std::upper_bound(
        keys, keys + count, playedRow, [](double row, const PlacedKey &key) { return row < key.playedRow; });
    return size_t(after - keys) - 1;
}

} // namespace

float EvaluatePlacedKeys(const PlacedKey *keys, size_t count, double playedRow, size_t &segment)
{
    if (count == 0)
        return 0.0f;
    if (!(playedRow > keys[0].playedRow))
        return keys[0].value;
    if (playedRow >= keys[count - 1].playedRow)
        return keys[count - 1].value;
    segment = FindSegment(keys, count, playedRow, segment);
    const PlacedKey &k0 = keys[segment];
    const PlacedKey &k1 = keys[segment + 1];
    const double t = (playedRow - k0.playedRow) / (double(k1.playedRow) - k0.playedRow);
    return SegmentValue(keys, count, segment, float(t));
}
