/*
 * Starts the sound library at most once per process, on device 0 at 44100 Hz, with a sound clock
 * only AdvanceSoundClock moves, and takes the music start volume from the library's own volume.
 */
#include "fuzz/MusicSupport.h"

#include "music/MusicPlayers.h"
#include "platform/sound/Bass.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<uint64_t> soundClock{0};

uint64_t SoundClock()
{
    return soundClock.load();
}

} // namespace

void StartFuzzSound()
{
    static const bool started = [] {
        SetSoundClockForTesting(SoundClock);
        if (!BASS_Init(0, 44100, 0, nullptr)) {
            std::fputs("veltra fuzz: the sound library does not start\n", stderr);
            std::abort();
        }
        SetMusicStartVolume(BASS_GetVolume());
        return true;
    }();
    (void)started;
}

void AdvanceSoundClock(uint32_t milliseconds)
{
    // The clock counts in thousandths of a millisecond: advancing by 16 ms adds 16000.
    soundClock += static_cast<uint64_t>(milliseconds) * 1000;
}
