// MP3 loading through the stream player: a file loaded, played for a while
// (decoded by the mixer), its position read, moved further on, past its end
// and back to the start, and stopped.
//
// Each stretch played is short: the first position query after a load or a
// seek makes the stream decode a whole buffer of frames, and what is mixed
// beyond that only repeats the resampling loop.
#include "fuzz/FuzzSupport.h"
#include "fuzz/MusicSupport.h"

#include "music/MusicPlayers.h"

namespace {

constexpr uint32_t kStretchMilliseconds = 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkFolder folder;
    StartFuzzSound();
    WriteInputFile("music.mp3", data, size);
    RunEngine([] {
        LoadMp3Stream("music.mp3");
        PlayMp3Stream();
        AdvanceSoundClock(kStretchMilliseconds);
        uint32_t position = Mp3StreamPosition();
        SetMp3StreamPosition(3 * position + 4);
        AdvanceSoundClock(kStretchMilliseconds);
        Mp3StreamPosition();
        SetMp3StreamPosition(0xFFFFFFF0u);
        SetMp3StreamPosition(0);
        AdvanceSoundClock(kStretchMilliseconds / 2);
        Mp3StreamPosition();
    });
    StopMp3Player();
    return 0;
}
