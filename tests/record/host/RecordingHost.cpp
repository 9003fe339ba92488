// A host that the recording tests run with VELTRA_RECORD set: it starts the
// engine, plays a module and draws frames whose colour and text follow the
// engine's clock and the module's position, then prints where the clock and
// the module ended up:
//
//     veltra_recording_host FRAMES MODULE
//     -> "headless 1 clock 1500 order 0 row 12"
//
// It runs in a folder holding flare.jpg, as every host does.
#include "VeltraDX7.h"

#include "display/DisplayState.h"
#include "display/FpsOverlay.h"
#include "interface/Timer.h"
#include "platform/win/Window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

char applicationName[] = "RecordingHost";
char title[] = "Recording Host";
char noSwitch[] = "";

// A colour that turns round the hue circle once a second.
DWORD ColourAt(DWORD milliseconds)
{
    double angle = 6.283185307 * double(milliseconds % 1000) / 1000.0;
    auto channel = [&](double offset) { return DWORD(127.5 + 127.5 * std::cos(angle + offset)); };
    return 0xFF000000u | channel(0) << 16 | channel(2.094) << 8 | channel(4.189);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: veltra_recording_host FRAMES MODULE\n", stderr);
        return 2;
    }
    long frames = std::strtol(argv[1], nullptr, 10);

    static ConfigureVLDX7 config{};
    config.Size = sizeof config;
    config.Title = title;
    config.ApplicationName = applicationName;
    config.CommandLine = noSwitch;
    config.Width = 640;
    config.Height = 480;
    config.BitsPerPixel = 32;
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    engine->InitVeltraDX7(&config);
    engine->LoadMod(argv[2]);
    engine->PlayMod();

    DWORD start = timeGetTime();
    for (long frame = 0; frame < frames; ++frame) {
        DWORD now = timeGetTime() - start;
        engine->BeginRendering();
        TheDisplay.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ColourAt(now), 1.0f, 0);
        char text[96];
        std::snprintf(text, sizeof text, "frame %ld at %u ms: order %u row %u", frame, unsigned(now),
                      unsigned(engine->GetModOrder()), unsigned(engine->GetModRow()));
        DrawScreenText(16, 16, text);
        engine->EndRendering();
        engine->OnScreen();
    }
    std::printf("headless %d clock %u order %u row %u\n", PlatformIsHeadless() ? 1 : 0,
                unsigned(timeGetTime() - start), unsigned(engine->GetModOrder()), unsigned(engine->GetModRow()));
    return 0;
}
