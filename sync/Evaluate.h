// Evaluation of a track's placed keys at a fractional played row. A key's
// type shapes the segment from it to the next key; before the first key and
// from the last key on the value holds. TCB segments are evaluated by the
// engine's own spline code (scene/SplineSegment.h), with the keys' played
// rows as its frames.
#pragma once

#include "sync/Track.h"

#include <cstddef>

// keys sorted by played row, without two on one row. segment is where the
// search starts (any value works) and receives the segment used. 0 without
// keys.
float EvaluatePlacedKeys(const PlacedKey *keys, size_t count, double playedRow, size_t &segment);
