// The resampler that brings a stream's frames to the mixer's rate: how
// cleanly a high tone comes through, measured against the linear
// interpolation the mixer used before, and that nothing of the sound is
// lost at the end or left over after a restart.
#include "platform/sound/Channel.h"
#include "platform/sound/Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Frames = std::vector<int16_t>; // stereo: left, right, ...

constexpr double kPi = std::numbers::pi;

// A sine at half of full scale, the same on both sides.
Frames Sine(int rate, double frequency, size_t count)
{
    Frames frames(2 * count);
    for (size_t i = 0; i < count; ++i)
        frames[2 * i] = frames[2 * i + 1] =
            static_cast<int16_t>(std::lround(16384 * std::sin(2 * kPi * frequency * double(i) / rate)));
    return frames;
}

// Puts the frames in pieces of an MP3 frame's 1,152 samples, as a stream is
// decoded, reading what is ready after each; then the end.
Frames Resample(const Frames &input, int inputRate, int outputRate)
{
    std::unique_ptr<Resampler> resampler = Resampler::Make(inputRate, outputRate);
    Frames output;
    Frames ready(2 * kMixBlockFrames);
    auto readAll = [&] {
        while (size_t got = resampler->Get(ready.data(), kMixBlockFrames))
            output.insert(output.end(), ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(2 * got));
    };
    for (size_t at = 0; at < input.size() / 2; at += 1152) {
        resampler->Put(input.data() + 2 * at, std::min<size_t>(1152, input.size() / 2 - at));
        readAll();
    }
    resampler->Finish();
    readAll();
    return output;
}

// What the mixer did before: linear interpolation between the two stream
// frames around each output frame's place, in 32.32 fixed point.
Frames Interpolate(const Frames &input, int inputRate, int outputRate)
{
    const uint64_t step = (static_cast<uint64_t>(inputRate) << 32) / static_cast<uint64_t>(outputRate);
    const size_t last = input.size() / 2 - 1;
    Frames output;
    for (uint64_t phase = 0; (phase >> 32) < last; phase += step) {
        size_t index = phase >> 32;
        double weight = double(phase & 0xFFFFFFFFu) / 4294967296.0;
        for (int side = 0; side < 2; ++side)
            output.push_back(static_cast<int16_t>(std::lround(
                input[2 * index + side] + weight * (input[2 * index + 2 + side] - input[2 * index + side]))));
    }
    return output;
}

// The energy of the left side outside the tone (everything but the DFT bins
// within 4 of it) over the tone's, in dB: the aliases of the tone that the
// resampling made, with anything else it added. Taken over 8,192 frames in
// the middle, under a Hann window.
double AliasingDb(const Frames &output, int rate, double tone)
{
    constexpr size_t kLength = 8192;
    const size_t start = (output.size() / 2 - kLength) / 2;
    std::vector<double> windowed(kLength);
    double total = 0;
    for (size_t i = 0; i < kLength; ++i) {
        double window = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / kLength);
        windowed[i] = window * output[2 * (start + i)];
        total += windowed[i] * windowed[i];
    }
    double toneBin = std::round(tone * kLength / rate), toneEnergy = 0;
    for (double bin = toneBin - 4; bin <= toneBin + 4; ++bin) {
        double re = 0, im = 0;
        for (size_t i = 0; i < kLength; ++i) {
            re += windowed[i] * std::cos(2 * kPi * bin * double(i) / kLength);
            im -= windowed[i] * std::sin(2 * kPi * bin * double(i) / kLength);
        }
        toneEnergy += 2 * (re * re + im * im) / kLength; // the bin and its mirror
    }
    return 10 * std::log10((total - toneEnergy) / toneEnergy);
}

} // namespace

TEST(Resampler, HighTonesComeThroughWithFarLessAliasingThanLinearInterpolation)
{
    struct Case {
        int inputRate, outputRate;
        double tone; // about two thirds of the input's highest frequency
    };
    for (Case c : {Case{44100, 48000, 15000}, Case{22050, 48000, 7000}, Case{22050, 44100, 7000}}) {
        SCOPED_TRACE(testing::Message() << c.tone << " Hz from " << c.inputRate << " to " << c.outputRate << " Hz");
        Frames input = Sine(c.inputRate, c.tone, 2 * static_cast<size_t>(c.inputRate));
        double resampled = AliasingDb(Resample(input, c.inputRate, c.outputRate), c.outputRate, c.tone);
        double interpolated = AliasingDb(Interpolate(input, c.inputRate, c.outputRate), c.outputRate, c.tone);
        testing::Test::RecordProperty(
            "aliasing_db_" + std::to_string(c.inputRate) + "_to_" + std::to_string(c.outputRate),
            std::to_string(resampled) + ", linear interpolation " + std::to_string(interpolated));
        EXPECT_LT(interpolated, -10) << "the reference measures what it should";
        EXPECT_LT(resampled, interpolated - 15);
        EXPECT_LT(resampled, -25);
    }
}

TEST(Resampler, EqualRatesPassTheFramesUnchanged)
{
    Frames input = Sine(44100, 1000, 10000);
    Frames output = Resample(input, 44100, 44100);
    ASSERT_GE(output.size(), input.size());
    output.resize(input.size());
    EXPECT_EQ(output, input);
}

TEST(Resampler, FinishReleasesTheLastFramesThenSilence)
{
    struct Case {
        int inputRate, outputRate;
    };
    for (Case c : {Case{22050, 44100}, Case{44100, 48000}, Case{48000, 8000}}) {
        SCOPED_TRACE(testing::Message() << c.inputRate << " to " << c.outputRate << " Hz");
        const size_t count = 10000; // not a whole number of blocks
        Frames output = Resample(Sine(c.inputRate, 200, count), c.inputRate, c.outputRate);
        const size_t soundEnd = count * static_cast<size_t>(c.outputRate) / static_cast<size_t>(c.inputRate);
        ASSERT_GE(output.size() / 2, soundEnd + 100);
        // 200 Hz at half of full scale: never quiet for more than a few frames.
        auto loudest = [&](size_t from, size_t to) {
            int peak = 0;
            for (size_t i = 2 * from; i < 2 * to; ++i)
                peak = std::max(peak, std::abs(static_cast<int>(output[i])));
            return peak;
        };
        EXPECT_GT(loudest(soundEnd - 20, soundEnd - 2), 1000) << "the sound reaches its end";
        EXPECT_LT(loudest(soundEnd + 20, output.size() / 2), 100) << "silence follows";
    }
}

TEST(Resampler, RestartLeavesNothingOfTheSoundBefore)
{
    Frames before = Sine(22050, 3000, 20000);
    Frames after = Sine(22050, 500, 20000);
    std::unique_ptr<Resampler> fresh = Resampler::Make(22050, 48000);
    std::unique_ptr<Resampler> reused = Resampler::Make(22050, 48000);
    reused->Put(before.data(), 7000);
    Frames ignored(2 * kMixBlockFrames);
    reused->Get(ignored.data(), 1000);
    reused->Restart();
    EXPECT_EQ(reused->Available(), 0u);
    for (size_t at = 0; at < 20000; at += 1000) {
        fresh->Put(after.data() + 2 * at, 1000);
        reused->Put(after.data() + 2 * at, 1000);
    }
    ASSERT_GT(fresh->Available(), 30000u);
    ASSERT_EQ(reused->Available(), fresh->Available());
    Frames expected(2 * fresh->Available()), got(2 * reused->Available());
    fresh->Get(expected.data(), expected.size() / 2);
    reused->Get(got.data(), got.size() / 2);
    EXPECT_EQ(got, expected);
}
