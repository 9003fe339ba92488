// The host of the proof runs: the whole engine started headless the way a
// demo starts it, on the small scene of ProofContent, with music.
//
//     veltra_proof_host cycles N [FRAMES]
//         N times: load the scene and its textures, load and play the module
//         and the MP3 stream, draw FRAMES frames (default 8) of the four
//         kinds, stop the music, free the scene. Then shut the engine down.
//         scripts/memcheck.sh runs this under valgrind.
//     veltra_proof_host soak FRAMES EVERY TOLERANCE_KIB
//         Loads once and draws FRAMES frames with the music looping; the
//         scene time advances by half a frame per frame (a fast clock).
//         After every EVERY frames it prints the resident set size; it fails
//         (status 1) when a later sample lies more than TOLERANCE_KIB above
//         the first. scripts/soak.sh runs this.
//
// The data lives in a temporary folder; the engine's settings and locks in
// the private user folders of the test support library.
#include "ProofContent.h"
#include "ProofShow.h"
#include "ResidentSize.h"

#include "display/DisplayState.h"
#include "platform/win/Win32.h"
#include "support/TempDir.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

char applicationName[] = "ProofHost";
char noCommandLine[] = "";

[[noreturn]] void Usage()
{
    std::fputs("usage: veltra_proof_host cycles N [FRAMES] | soak FRAMES EVERY TOLERANCE_KIB\n", stderr);
    std::exit(2);
}

long Number(const char *text)
{
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0)
        Usage();
    return value;
}

// Starts the engine in the data folder at its smallest screen (320x240).
VeltraDX7Interface &StartEngine(const TempDir &data)
{
    static ConfigureVLDX7 config{};
    config.Size = sizeof config;
    config.Title = applicationName;
    config.ApplicationName = applicationName;
    config.ShowCommand = 1;
    config.CommandLine = noCommandLine;
    config.Width = 320;
    config.Height = 240;
    config.BitsPerPixel = 32;
    WriteProofContent(data.path());
    if (chdir(data.path().c_str()) != 0) {
        std::perror("cannot enter the data folder");
        std::exit(1);
    }
    VeltraDX7Interface &engine = *GetVeltraDX7Interface(1);
    engine.InitVeltraDX7(&config);
    return engine;
}

// Dispatches what waits, as a host's message loop does between frames.
void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Closes the engine window and takes messages until the engine's quit.
void ShutDown()
{
    PostMessageA(TheDisplay.Window, WM_CLOSE, 0, 0);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

float SceneTime(long frame)
{
    return std::fmod(static_cast<float>(frame) * 0.5f, static_cast<float>(proof::kSceneLength));
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int RunCycles(long cycles, long framesPerCycle)
{
    TempDir data;
    VeltraDX7Interface &engine = StartEngine(data);
    ProofShow show(engine);
    show.MakeSprites();
    auto start = std::chrono::steady_clock::now();
    for (long cycle = 0; cycle < cycles; ++cycle) {
        show.LoadScene();
        show.StartMusic();
        for (long frame = 0; frame < framesPerCycle; ++frame) {
            PumpMessages();
            show.DrawFrame(frame, SceneTime(cycle + frame));
        }
        show.StopMusic();
        show.FreeScene();
    }
    std::printf("proof host: %ld cycles of load, %ld frames, free in %.1f s\n", cycles, framesPerCycle,
                SecondsSince(start));
    ShutDown();
    return 0;
}

int RunSoak(long frames, long every, long toleranceKib)
{
    constexpr long kMusicCheckFrames = 1000;
    TempDir data;
    VeltraDX7Interface &engine = StartEngine(data);
    ProofShow show(engine);
    show.MakeSprites();
    show.LoadScene();
    show.StartMusic();
    std::vector<uint64_t> samples;
    samples.reserve(static_cast<size_t>(frames / every + 1));
    auto start = std::chrono::steady_clock::now();
    for (long frame = 1; frame <= frames; ++frame) {
        PumpMessages();
        show.DrawFrame(frame, SceneTime(frame));
        if (frame % kMusicCheckFrames == 0)
            show.KeepMusicPlaying();
        if (frame % every == 0) {
            samples.push_back(ResidentBytes());
            std::printf("frame %7ld  %7.1f s  resident %8llu KiB\n", frame, SecondsSince(start),
                        static_cast<unsigned long long>(samples.back() / 1024));
            std::fflush(stdout);
        }
    }
    show.StopMusic();
    show.FreeScene();
    ShutDown();
    uint64_t growth = GrowthAfterFirst(samples);
    uint64_t tolerance = static_cast<uint64_t>(toleranceKib) * 1024;
    std::printf("proof host: %ld frames in %.1f s (%.0f frames per second); growth after the first sample "
                "%llu KiB, tolerance %ld KiB: %s\n",
                frames, SecondsSince(start), static_cast<double>(frames) / SecondsSince(start),
                static_cast<unsigned long long>(growth / 1024), toleranceKib, growth > tolerance ? "GREW" : "flat");
    return growth > tolerance ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && argc <= 4 && std::strcmp(argv[1], "cycles") == 0)
        return RunCycles(Number(argv[2]), argc == 4 ? Number(argv[3]) : 8);
    if (argc == 5 && std::strcmp(argv[1], "soak") == 0)
        return RunSoak(Number(argv[2]), Number(argv[3]), Number(argv[4]));
    Usage();
}
