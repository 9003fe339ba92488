// The host's thread drives both players through the exported methods while
// the "No sound" device's thread mixes them against the real clock: every
// frame it reads the module's order and row and the stream's position and
// sets a volume; now and then it seeks the stream, restarts what ended and
// loads the stream again. The ThreadSanitizer build (scripts/tsan.sh) runs
// these to find data races between the host's calls and the mixing; the
// ordinary builds check that the positions stay in range and move.
#include "MusicTestSupport.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kFrames = 2000;
constexpr int kModuleOrders = 3;
// The fixture's two seconds of decoded 16-bit stereo, with room for the
// decoder's padding.
constexpr uint32_t kMp3LastPosition = 3 * kMp3BytesPerSecond;

class MusicThreads : public testing::TestWithParam<DataAccess> {
protected:
    void SetUp() override
    {
        SetSoundClockForTesting(nullptr);
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr));
        TheModPlayer = {};
        TheMp3Player = {};
        BASS_SetVolume(kStartVolume);
        SetMusicStartVolume(BASS_GetVolume());
        data_ = std::make_unique<SceneData>(GetParam(),
                                            std::vector<DataFile>{Module("song.mod", kModuleOrders), Mp3("tone.mp3")});
    }
    void TearDown() override
    {
        Host().StopMp3();
        Host().StopMod();
        data_.reset();
        BASS_Free();
    }

    static VeltraDX7Interface &Host() { return *GetVeltraDX7Interface(1); }

    std::unique_ptr<SceneData> data_;
};

std::string ModeName(const testing::TestParamInfo<DataAccess> &info)
{
    return AccessName(info.param);
}

// What a frame of the host does beside reading the positions: a volume every
// frame, a seek every 16th, a restart every 200th, a new stream every 500th.
void ChangeMusic(VeltraDX7Interface &host, int frame)
{
    auto step = static_cast<unsigned long>(frame);
    if (frame % 2 == 0)
        host.SetModVolumeUp(step % 101);
    else
        host.SetMp3VolumeDown(step % kStartVolume);
    if (frame % 16 == 0)
        host.SetNewMp3Pos(step * 4096 % kMp3BytesPerSecond);
    if (frame % 200 == 0) {
        host.PlayMod();
        host.PlayMp3();
    }
    if (frame % 500 == 250) {
        host.StopMp3();
        host.LoadMp3(const_cast<char *>("tone.mp3"));
        host.PlayMp3();
    }
}

} // namespace

TEST_P(MusicThreads, TheHostReadsSeeksAndSetsVolumesWhileTheMixerPlays)
{
    VeltraDX7Interface &host = Host();
    host.LoadMod(const_cast<char *>("song.mod"));
    host.LoadMp3(const_cast<char *>("tone.mp3"));
    host.PlayMod();
    host.PlayMp3();
    unsigned furthestRow = 0;
    unsigned long furthestStream = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        unsigned order = host.GetModOrder(), row = host.GetModRow();
        unsigned long stream = host.GetMp3Pos();
        ASSERT_LT(row, static_cast<unsigned>(kTestModuleRowsPerPattern)) << "frame " << frame;
        ASSERT_LE(order, static_cast<unsigned>(kModuleOrders)) << "frame " << frame;
        ASSERT_LE(stream, kMp3LastPosition) << "frame " << frame;
        furthestRow = std::max(furthestRow, order * kTestModuleRowsPerPattern + row);
        furthestStream = std::max(furthestStream, stream);
        ChangeMusic(host, frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(furthestRow, 0u) << "the module moved on";
    EXPECT_GT(furthestStream, 0u) << "the stream moved on";
}

INSTANTIATE_TEST_SUITE_P(Modes, MusicThreads, testing::Values(DataAccess::PlainFiles, DataAccess::ArchiveDirect),
                         ModeName);
