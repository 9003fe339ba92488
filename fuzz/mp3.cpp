// MP3 loading through the stream player: a file loaded, played for a while
// (decoded by the mixer), its position read, moved further on, past its end
// and back to the start, and stopped.
#include "fuzz/FuzzSupport.h"
#include "fuzz/MusicSupport.h"

#include "music/MusicPlayers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkFolder folder;
    StartFuzzSound();
    WriteInputFile("music.mp3", data, size);
    RunEngine([] {
        LoadMp3Stream("music.mp3");
        PlayMp3Stream();
        AdvanceSoundClock(100);
        uint32_t position = Mp3StreamPosition();
        SetMp3StreamPosition(3 * position + 4);
        AdvanceSoundClock(100);
        Mp3StreamPosition();
        SetMp3StreamPosition(0xFFFFFFF0u);
        SetMp3StreamPosition(0);
        AdvanceSoundClock(50);
        Mp3StreamPosition();
    });
    StopMp3Player();
    return 0;
}
