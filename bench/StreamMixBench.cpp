// The mixer's cost for one MP3 stream whose rate differs from the output
// rate, so that the stream's frames are resampled: one iteration renders one
// second of output in blocks of 1,024 frames (as the SDL output asks), the
// 22,050 Hz fixture to 44,100 Hz (the rate the engine asks for) and the
// 44,100 Hz one to 48,000 Hz (a common device rate). The stream starts over
// from its beginning whenever it ends. MixModuleAndMp3 (MixerBench.cpp) is
// the same work at equal rates, beside a module.
#include "AllocationCounter.h"
#include "platform/sound/Mixer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

void MixMp3Resampled(benchmark::State &state, const char *fixture, int outputRate)
{
    Mixer mixer(outputRate);
    auto source = std::make_unique<FileRange>();
    std::string mp3 = std::string(VELTRA_SOURCE_DIR) + "/tests/fixtures/" + fixture;
    auto stream = source->Open(mp3.c_str(), 0, 0) ? MakeStreamChannel(std::move(source), outputRate) : nullptr;
    if (stream == nullptr) {
        state.SkipWithError("fixture missing");
        return;
    }
    Channel *channel = stream.get();
    channel->playing = true;
    mixer.ChannelsLocked()[1] = std::move(stream);
    std::vector<int16_t> out(2 * 1024);
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        std::lock_guard lock(mixer.Lock());
        for (int done = 0; done < outputRate; done += 1024) {
            if (!channel->playing) {
                channel->SetPosition(0);
                channel->playing = true;
            }
            mixer.RenderLocked(out.data(), std::min(1024, outputRate - done), PositionReport::BeforeMixing);
        }
        benchmark::DoNotOptimize(out.data());
    }
    ReportAllocations(state, before);
}
BENCHMARK_CAPTURE(MixMp3Resampled, 22050to44100, "tone-22k-mono.mp3", 44100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(MixMp3Resampled, 44100to48000, "tone-44k-stereo.mp3", 48000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
