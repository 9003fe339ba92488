// What the editor knows of the music beside its rows: for a module, which
// channels start a note on each played row (from the module's pattern
// data, so that a key can be put on the hi-hat); for an MP3, its sound
// decoded at 44.1 kHz and its loudest sample in each row of the grid.
#pragma once

#include "sync/TimeBase.h"

#include <cstdint>
#include <string>
#include <vector>

// Channels shown in the music view; a module's further channels are left out.
constexpr int kMostShownChannels = 32;
// The longest MP3 decoded: longer music is cut there.
constexpr double kMostStreamSeconds = 30.0 * 60.0;
constexpr int kStreamRate = 44100;

struct MusicData {
    // A module: one bit per channel (bit c: channel c) for each played row.
    int channels = 0;
    std::vector<uint32_t> notes;
    // An MP3: its sound as 16-bit stereo at kStreamRate, and for each grid
    // row its loudest sample from 0 to 1.
    std::vector<int16_t> stereo;
    std::vector<float> peaks;

    double StreamSeconds() const { return double(stereo.size() / 2) / kStreamRate; }
};

// The module's notes on the time base's played rows; false with the reason
// when libopenmpt cannot read the bytes.
bool ReadModuleNotes(const std::vector<uint8_t> &bytes, const TimeBase &timeBase, MusicData &music,
                     std::string &error);
// The MP3 decoded and its peaks on the grid's rows; false with the reason
// when nothing can be decoded.
bool DecodeStream(const std::vector<uint8_t> &bytes, const TimeBase &grid, MusicData &music, std::string &error);
