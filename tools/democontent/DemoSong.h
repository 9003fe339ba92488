// The demo's music: a four-channel module in A minor at 125 beats per
// minute, ten orders of one 64-row pattern each (7.68 s an order, 76.8 s in
// all), with its instruments synthesized by Synth.
//
// Channels: 1 drums, 2 bass, 3 arpeggio chords, 4 lead (ProTracker pans them
// left, right, right, left). Every bar is 16
// rows; the drums of the full beat hit on fixed rows of the bar, which the
// demo reads back to time its effects.
#pragma once

#include "tools/democontent/ProTracker.h"

namespace democontent {

constexpr int kSongOrders = 10;
constexpr double kSongSecondsPerRow = 0.12; // speed 6 at tempo 125

// Rows of a bar on which the full beat's kick and snare fall.
constexpr bool IsKickRow(int row)
{
    return row % 16 == 0 || row % 16 == 8 || row % 16 == 10;
}
constexpr bool IsSnareRow(int row)
{
    return row % 16 == 4 || row % 16 == 12;
}

Module DemoSong();

} // namespace democontent
