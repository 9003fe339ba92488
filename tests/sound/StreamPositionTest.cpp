// A stream's position while its frames are resampled to the mixer's rate:
// each output frame moves it on by the stream's rate over the output rate, a
// step rounded down to 2^-32 of a frame, from where it was last set; at the
// end it stops on the stream's last decoded frame, and the channel stops in
// the block that asks for the first output frame past it.
#include "SoundTestSupport.h"
#include "platform/sound/Channel.h"

#include <cmath>
#include <vector>

namespace {

struct Case {
    const char *file;
    long rate; // the file's own
    int outputRate;
};

const Case kCases[] = {
    {"tone-44k-stereo.mp3", 44100, 48000},
    {"tone-44k-stereo.mp3", 44100, 22050},
    {"tone-44k-stereo.mp3", 44100, 44100},
    {"tone-44k-stereo.mp3", 44100, 8000},
    {"tone-22k-mono.mp3", 22050, 44100},
    {"tone-22k-mono.mp3", 22050, 48000},
};

std::unique_ptr<Channel> OpenStream(const Case &c)
{
    auto range = std::make_unique<FileRange>();
    if (!range->Open(FixturePath(c.file).c_str(), 0, 0))
        return nullptr;
    return MakeStreamChannel(std::move(range), c.outputRate);
}

// The stream frame reached outputFrames output frames after frame start.
uint64_t FrameAfter(const Case &c, uint64_t start, uint64_t outputFrames)
{
    uint64_t step = (static_cast<uint64_t>(c.rate) << 32) / static_cast<uint64_t>(c.outputRate);
    return start + ((outputFrames * step) >> 32);
}

// Output frames before the end of a stream of length frames: those whose
// place in the stream lies before it.
uint64_t OutputFramesOf(const Case &c, uint64_t length)
{
    uint64_t step = (static_cast<uint64_t>(c.rate) << 32) / static_cast<uint64_t>(c.outputRate);
    return ((length << 32) + step - 1) / step;
}

} // namespace

TEST(StreamPosition, MovesAtTheStreamsRateFromWhereItWasSet)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.file << " to " << c.outputRate << " Hz");
        std::unique_ptr<Channel> stream = OpenStream(c);
        ASSERT_NE(stream, nullptr);
        stream->playing = true;
        std::vector<int32_t> accumulator(2 * 5000);
        uint64_t mixed = 0;
        for (int frames : {1000, 333, 4096, 5000, 1}) {
            stream->MixInto(accumulator.data(), frames);
            mixed += static_cast<uint64_t>(frames);
            EXPECT_EQ(stream->Position(), 4 * FrameAfter(c, 0, mixed));
        }
        double length = stream->SecondsLeft() + double(FrameAfter(c, 0, mixed)) / double(c.rate);

        ASSERT_TRUE(stream->SetPosition(4 * 7001 + 3)) << "a position inside a frame";
        EXPECT_EQ(stream->Position(), 4u * 7001);
        mixed = 0;
        for (int frames : {4096, 777, 2500}) {
            stream->MixInto(accumulator.data(), frames);
            mixed += static_cast<uint64_t>(frames);
            EXPECT_EQ(stream->Position(), 4 * FrameAfter(c, 7001, mixed));
        }
        EXPECT_NEAR(stream->SecondsLeft(), length - double(FrameAfter(c, 7001, mixed)) / double(c.rate), 1e-9);
        EXPECT_TRUE(stream->playing);
    }
}

TEST(StreamPosition, StopsOnTheLastFrameInTheBlockThatPassesIt)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.file << " to " << c.outputRate << " Hz");
        std::unique_ptr<Channel> stream = OpenStream(c);
        ASSERT_NE(stream, nullptr);
        auto length = static_cast<uint64_t>(std::lround(stream->SecondsLeft() * double(c.rate)));
        ASSERT_GT(length, static_cast<uint64_t>(c.rate) / 2);
        for (uint64_t start : {uint64_t{0}, length - 3000}) {
            ASSERT_TRUE(stream->SetPosition(static_cast<DWORD>(4 * start)));
            stream->playing = true;
            const uint64_t playable = OutputFramesOf(c, length - start);
            std::vector<int32_t> accumulator(2 * 1024);
            uint64_t mixed = 0;
            while (stream->playing && mixed <= playable) {
                stream->MixInto(accumulator.data(), 1024);
                mixed += 1024;
                EXPECT_EQ(stream->playing, mixed <= playable) << "after " << mixed << " frames";
            }
            EXPECT_TRUE(stream->finished);
            EXPECT_EQ(stream->Position(), 4 * length);
            EXPECT_EQ(stream->SecondsLeft(), 0.0);
        }
    }
}
