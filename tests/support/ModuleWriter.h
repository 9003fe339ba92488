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

// An effect in one cell, as ProTracker writes it: command 0xB jumps to the
// order in parameter, 0xD breaks to the next order at the row given in two
// decimal digits (0x16: row 16), 0xE with parameter 0x60 sets a pattern
// loop's start and 0x6n plays back to it n more times, 0xF sets the speed
// (below 32) or the tempo (32 and above).
struct ModuleEffect {
    int pattern;
    int row;
    int channel;
    unsigned command;
    unsigned parameter;
};

// The patterns orderList names, played in its order, with the notes above
// and the effects in their cells.
std::vector<uint8_t> MakeTestModule(const std::vector<int> &orderList, const std::vector<ModuleEffect> &effects);
