// Four-channel ProTracker modules ("M.K."): 31 sample slots, 64-row
// patterns, an order list; written in the layout every tracker and
// libopenmpt read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace democontent {

constexpr int kModChannels = 4;
constexpr int kModRows = 64;
constexpr int kModSampleSlots = 31;

struct ModSample {
    std::string name;
    std::vector<int8_t> data; // even length, at most 131,070 bytes
    uint8_t volume = 64;      // 0 to 64
    size_t loopStart = 0;     // bytes, even
    size_t loopLength = 0;    // bytes, even; 0 plays the sample once
};

// One channel of one row: a sample number (1-based, 0 = keep), an Amiga
// period (0 = no note) and an effect with its parameter.
struct ModCell {
    uint8_t sample = 0;
    uint16_t period = 0;
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

using ModPattern = std::array<std::array<ModCell, kModChannels>, kModRows>;

struct Module {
    std::string title;
    std::vector<ModSample> samples; // at most 31
    std::vector<ModPattern> patterns;
    std::vector<uint8_t> orders; // 1 to 128 pattern numbers
};

// The period of a note written as a tracker shows it: "C-1" to "B-3",
// sharps as "C#2"; 0 for anything else.
uint16_t NotePeriod(const char *note);

std::vector<uint8_t> EncodeMod(const Module &module);

} // namespace democontent
