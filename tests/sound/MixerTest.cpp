/*
 * Tests the Mixer and its channels directly: the fixture puts a playing one-order test module in
 * channel slot 1, and Render fills a buffer under the mixer's lock through RenderLocked. The
 * checks cover volume scaling, stopping, blocks longer than kMixBlockFrames, and the seconds left.
 */
#include "platform/sound/Mixer.h"
#include "support/ModuleWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Largest absolute sample in the buffer, so silence reads as 0.
int Peak(const std::vector<int16_t> &samples)
{
    int peak = 0;
    for (int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

class MixerTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto channel = MakeModuleChannel(MakeTestModule(1), 44100);
        ASSERT_NE(channel, nullptr);
        channel->playing = true;
        module_ = channel.get();
        mixer_.ChannelsLocked()[1] = std::move(channel);
    }

    std::vector<int16_t> Render(int frames)
    {
        // Prefilled with 1234 so that samples the mixer left unwritten would show a nonzero peak.
        std::vector<int16_t> out(2 * frames, 1234);
        std::lock_guard lock(mixer_.Lock());
        mixer_.RenderLocked(out.data(), frames, PositionReport::AfterMixing);
        return out;
    }

    Mixer mixer_{44100};
    Channel *module_ = nullptr;
};

} // namespace

TEST_F(MixerTest, PlayingModuleMakesSoundAndVolumeScalesIt)
{
    int full = Peak(Render(10000));
    EXPECT_GT(full, 1000);
    mixer_.volume = 50;
    int half = Peak(Render(10000));
    // Volume 50 halves the peak within a tenth of the full peak, and 0 silences it.
    EXPECT_NEAR(half, full / 2, full / 10);
    mixer_.volume = 0;
    EXPECT_EQ(Peak(Render(10000)), 0);
}

TEST_F(MixerTest, StoppedMixerIsSilentAndHoldsTheChannel)
{
    Render(kTestModuleFramesPerRow * 3 + 10);
    DWORD before = module_->Position();
    mixer_.running = false;
    EXPECT_EQ(Peak(Render(20000)), 0);
    EXPECT_EQ(module_->Position(), before);
}

TEST_F(MixerTest, RendersBlocksLargerThanOneMixBlock)
{
    std::vector<int16_t> out = Render(3 * kMixBlockFrames + 17);
    // The row in the high 16 bits of heard equals the frames rendered over the frames per row, so
    // every block was played.
    EXPECT_EQ(module_->heard >> 16, static_cast<DWORD>((3 * kMixBlockFrames + 17) / kTestModuleFramesPerRow));
    EXPECT_GT(Peak(out), 1000);
}

TEST_F(MixerTest, KnowsHowLongTheMusicHasLeftWhileItPlays)
{
    // One order of 64 rows, 0.12 s each.
    EXPECT_NEAR(mixer_.SecondsLeftLocked(), 7.68, 0.01);
    // One second of frames at 44100 Hz takes 7.68 s down to 6.68; a stopped mixer or a channel not
    // playing reports 0.
    Render(44100);
    EXPECT_NEAR(mixer_.SecondsLeftLocked(), 6.68, 0.01);
    mixer_.running = false;
    EXPECT_EQ(mixer_.SecondsLeftLocked(), 0.0);
    mixer_.running = true;
    module_->playing = false;
    EXPECT_EQ(mixer_.SecondsLeftLocked(), 0.0);
}

TEST(StreamChannel, KnowsHowLongItHasLeftAtItsOwnRate)
{
    auto range = std::make_unique<FileRange>();
    ASSERT_TRUE(range->Open((std::string(VELTRA_SOURCE_DIR) + "/tests/fixtures/tone-22k-mono.mp3").c_str(), 0, 0));
    std::unique_ptr<Channel> stream = MakeStreamChannel(std::move(range), 44100);
    ASSERT_NE(stream, nullptr);
    EXPECT_NEAR(stream->SecondsLeft(), 1.0, 0.1); // a 1 s tone
    std::vector<int32_t> accumulator(2 * 22050);
    // 22050 frames at the 44100 Hz output rate is half a second, leaving about half of the tone.
    stream->MixInto(accumulator.data(), 22050); // half a second at the output rate
    EXPECT_NEAR(stream->SecondsLeft(), 0.5, 0.1);
}
