// Keyframe interpolation: the tension/continuity/bias spline with per-key
// linear segments, shared by motions and envelopes.
#pragma once

#include "scene/Motion.h"

// Evaluates all nine channels of the track at a (fractional) frame into its
// current values. Past the last key the track repeats (end behaviour 2) or
// holds its last key; frames before the first key extend the first segment.
// A track without keys is left as it is.
void EvaluateMotion(Motion &motion, float frame);
