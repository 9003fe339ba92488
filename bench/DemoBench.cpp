// The sample demo, frame after frame from its start to its end, on the
// headless OpenGL driver at 640x480: the time of a frame averaged over the
// whole show, and the heap allocations a frame makes once the demo has
// loaded. The clock and the sound advance one 60th of a second per frame,
// as in a recording, so every run draws the same frames.
#include "AllocationCounter.h"
#include "Demo.h"
#include "Music.h"

#include "platform/sound/Bass.h"
#include "platform/win/Win32.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr uint64_t kMicrosecondsPerFrame = 1000000 / 60;
constexpr int kFrames = static_cast<int>(demo::kDemoSeconds * 60) - 1;

std::atomic<uint64_t> microseconds{0};

char applicationName[] = "VeltraDemoBench";
char title[] = "VeltraDX7 Demo";
char noSwitch[] = "";
char archiveName[] = "demo.vdk";

// The engine started once for the program, headless, with private settings,
// reading the demo's archive; null when the demo's data is missing.
demo::Demo *StartedDemo()
{
    static demo::Demo *started = [] () -> demo::Demo * {
        std::string settings = std::filesystem::temp_directory_path() / "veltra-demo-bench";
        std::filesystem::create_directories(settings);
        setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        setenv("VELTRA_HEADLESS", "1", 1);
        if (chdir(VELTRA_DEMO_DATA) != 0)
            return nullptr;
        SetTimeSourceForTesting([] { return static_cast<DWORD>(microseconds.load() / 1000); });
        SetSoundClockForTesting([] { return microseconds.load(); });
        static ConfigureVLDX7 config{};
        config.Size = sizeof config;
        config.Title = title;
        config.ApplicationName = applicationName;
        config.CommandLine = noSwitch;
        config.Width = 640;
        config.Height = 480;
        config.BitsPerPixel = 32;
        config.ArchiveFileName = archiveName;
        config.FileAccessMode = 2;
        VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
        engine->InitVeltraDX7(&config);
        static demo::Demo show(*engine, "demo.sync");
        show.Load();
        return &show;
    }();
    return started;
}

void BM_DemoFromStartToEnd(benchmark::State &state)
{
    demo::Demo *show = StartedDemo();
    if (show == nullptr) {
        state.SkipWithError("the demo's data is missing: build veltra_demo_content");
        return;
    }
    uint64_t before = HeapAllocations();
    for (auto _ : state) {
        if (!show->DrawFrame()) {
            state.SkipWithError("the demo ended early");
            break;
        }
        microseconds += kMicrosecondsPerFrame;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_DemoFromStartToEnd)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

} // namespace
