// The mixer's cost while a module and an MP3 play at once: one iteration
// renders one second of 44.1 kHz stereo, so the time per iteration divided
// by one second is the share of one core the mixer takes (milliseconds per
// iteration divided by 10 give the percentage).
#include "AllocationCounter.h"
#include "platform/sound/Mixer.h"
#include "support/ModuleWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

void MixModuleAndMp3(benchmark::State &state)
{
    Mixer mixer(44100);
    auto module = MakeModuleChannel(MakeTestModule(64), 44100);
    auto source = std::make_unique<FileRange>();
    std::string mp3 = std::string(VELTRA_SOURCE_DIR) + "/tests/fixtures/tone-44k-stereo.mp3";
    if (module == nullptr || !source->Open(mp3.c_str(), 0, 0)) {
        state.SkipWithError("fixtures missing");
        return;
    }
    auto stream = MakeStreamChannel(std::move(source), 44100);
    Channel *streamChannel = stream.get();
    module->playing = true;
    stream->playing = true;
    mixer.ChannelsLocked()[1] = std::move(module);
    mixer.ChannelsLocked()[2] = std::move(stream);
    std::vector<int16_t> out(2 * 1024);
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        std::lock_guard lock(mixer.Lock());
        for (int done = 0; done < 44100; done += 1024) {
            if (!streamChannel->playing) { // loop the 2 s stream
                streamChannel->SetPosition(0);
                streamChannel->playing = true;
            }
            mixer.RenderLocked(out.data(), std::min(1024, 44100 - done), PositionReport::BeforeMixing);
        }
        benchmark::DoNotOptimize(out.data());
    }
    ReportAllocations(state, before);
}
BENCHMARK(MixModuleAndMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
