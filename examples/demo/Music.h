// The demo's music as the host reads its position: the module that
// tools/democontent writes, ten orders of 64 rows, 0.12 s a row. Its cues
// are not here but in content/demo.sync (Cues.h).
#pragma once

namespace demo {

constexpr int kRowsPerOrder = 64;
constexpr int kOrders = 10;
constexpr double kSecondsPerRow = 0.12;
constexpr double kMusicSeconds = kOrders * kRowsPerOrder * kSecondsPerRow;
// The picture is black once the music is over, and the demo ends soon after.
constexpr double kDemoSeconds = kMusicSeconds + 0.8;

} // namespace demo
