// The host thread reads positions while the mixer's thread renders: the
// ThreadSanitizer build (the tsan preset) runs this against the real clock.
#include "SoundTestSupport.h"

#include <chrono>
#include <thread>

// Runs for 400 ms of real time, reading positions every millisecond while the mixer renders. The
// row is read by shifting the order away, which holds because 400 ms is about 3 rows of 0.12 s,
// inside order 0.
TEST(SoundConcurrency, HostQueriesWhileTheMixerRuns)
{
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr));
    std::vector<uint8_t> module = MakeTestModule(4);
    HMUSIC music = BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 0);
    std::string path = FixturePath("tone-44k-stereo.mp3");
    HSTREAM stream = BASS_StreamCreateFile(FALSE, path.data(), 0, 0, BASS_MP3_SETPOS);
    ASSERT_NE(music, 0u);
    ASSERT_NE(stream, 0u);
    BASS_MusicPlay(music);
    BASS_StreamPlay(stream, FALSE, 0);

    DWORD lastStream = 0, lastRow = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < until) {
        DWORD position = BASS_ChannelGetPosition(stream);
        EXPECT_GE(position, lastStream);
        lastStream = position;
        DWORD row = BASS_ChannelGetPosition(music) >> 16;
        EXPECT_GE(row, lastRow);
        lastRow = row;
        // The position modulo 101 keeps each volume within 0 to 100, so every call is a valid one.
        BASS_SetVolume(lastStream % 101);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(lastStream, 0u);
    BASS_Stop();
    BASS_Start();
    BASS_MusicFree(music);
    BASS_StreamFree(stream);
    EXPECT_TRUE(BASS_Free());
}
