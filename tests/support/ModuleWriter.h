// A small four-channel ProTracker module made in memory, for sound tests:
// one looped square-wave sample, a note every four rows in each pattern, at
// the default speed 6 and tempo 125 (one row = 0.12 s, 5292 frames at
// 44,100 Hz; one 64-row pattern = 7.68 s).
#pragma once

#include <cstdint>
#include <vector>

constexpr int kTestModuleFramesPerRow = 5292;
constexpr int kTestModuleRowsPerPattern = 64;

// orderCount orders, each playing a pattern of its own.
std::vector<uint8_t> MakeTestModule(int orderCount);
