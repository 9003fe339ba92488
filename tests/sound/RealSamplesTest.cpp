// The real modules and MP3s under the shared samples folder, played on the
// "No sound" device as a user's demo would play them.
#include "SoundTestSupport.h"

#include <cctype>
#include <filesystem>

namespace {

// Turns a sample path into a test name: the file name only, with every character that is not a
// letter or digit replaced by an underscore, so "ritam.s3m" becomes "ritam_s3m".
std::string SampleTestName(const testing::TestParamInfo<const char *> &info)
{
    std::string name = std::filesystem::path(info.param).filename().string();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Joins a path under VELTRA_SAMPLES_DIR.
std::string Sample(const char *relative)
{
    return std::string(VELTRA_SAMPLES_DIR) + "/" + relative;
}

} // namespace

class RealModuleTest : public SilentDeviceTest, public testing::WithParamInterface<const char *> {};

TEST_P(RealModuleTest, LoadsByContentAndAdvances)
{
    std::string path = Sample(GetParam());
    // Skips rather than fails when the shared samples are not present.
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no sample " << path;
    HMUSIC music = BASS_MusicLoad(FALSE, Path(path), 0, 0, 0);
    ASSERT_NE(music, 0u);
    BASS_MusicPlay(music);
    // A module that loads and plays for 20 s must have moved off order 0, row 0, which reads as a
    // position of 0.
    AdvanceMilliseconds(20000);
    DWORD position = BASS_ChannelGetPosition(music);
    EXPECT_NE(position, 0u) << "20 s of music moved the order or the row";
    EXPECT_NE(position, 0xFFFFFFFFu);
    EXPECT_TRUE(BASS_MusicFree(music));
}

INSTANTIATE_TEST_SUITE_P(Samples, RealModuleTest,
                         testing::Values("music/tecnoballz.mod", "music/area1-game2.mod", "music/satisfy.xm",
                                         "music/ritam.s3m", "music/pingus-1.it"),
                         SampleTestName);

class RealMp3Test : public SilentDeviceTest, public testing::WithParamInterface<const char *> {};

TEST_P(RealMp3Test, PlaysAndSeeks)
{
    std::string path = Sample(GetParam());
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no sample " << path;
    HSTREAM stream = BASS_StreamCreateFile(FALSE, Path(path), 0, 0, BASS_MP3_SETPOS);
    ASSERT_NE(stream, 0u);
    BASS_StreamPlay(stream, FALSE, 0);
    AdvanceMilliseconds(100);
    // 100 ms at 44.1 kHz is 4410 frames of 4 bytes; setting 4 * 1000 then moves to frame 1000.
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 4u * 4410) << "44.1 kHz";
    EXPECT_TRUE(BASS_ChannelSetPosition(stream, 4 * 1000));
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 4u * 1000);
    EXPECT_TRUE(BASS_StreamFree(stream));
}

INSTANTIATE_TEST_SUITE_P(Samples, RealMp3Test, testing::Values("mp3/sound2.mp3", "mp3/silence-44-s.mp3"),
                         SampleTestName);
