// Key reduction: a node's per-frame samples turned into the fewest keys
// whose straight segments reproduce every sample within a tolerance, and
// the rotation channels made continuous so straight segments between keys
// turn the short way.
//
// The scene writer writes every key with the engine's linear flag, so the
// engine evaluates value0 + t * (value1 - value0) between two keys
// (scene/Keyframes.cpp); these functions work with exactly that curve.
#pragma once

#include "tools/import/ImportModel.h"

#include <cstddef>
#include <vector>

// samples[c][i] is channel c at sample i (one sample per frame; every
// channel has the same count); tolerances[c] the largest error allowed on
// channel c. Returns the indices of the samples kept as keys, ascending:
// only 0 when every channel stays within its tolerance of its first sample,
// otherwise 0, ..., n - 1, each segment between two kept samples
// reproducing every sample it spans within the tolerances when its ends
// take the samples' values. Keys are chosen greedily, each segment as long
// as it can be, in one pass per segment (a cone of admissible slopes).
std::vector<size_t> ReduceKeys(const std::vector<std::vector<double>> &samples, const std::vector<double> &tolerances);

// The largest |curve - sample| on channel c of the straight segments through
// the samples at keys (as ReduceKeys returns them; one key holds its value),
// evaluated at every sample. For tests and the writer's check.
double LinearFitError(const std::vector<double> &samples, const std::vector<size_t> &keys);

// Rewrites heading, pitch and bank of every pose after the first as the
// equivalent angles nearest to the pose before: whole turns added, or the
// other triple of the same rotation, (h + 180, 180 - p, b + 180). The
// rotation of every pose is unchanged.
void MakeRotationsContinuous(std::vector<ImportPose> &poses);
