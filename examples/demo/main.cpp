// The VeltraDX7 demo host: a program built the way demo makers build theirs,
// against the public header and libVeltraDX7.so only. It starts the engine,
// draws frames in its own message loop and ends on Escape or when the window
// closes; without a display it draws a fixed number of frames and ends.
//
//     veltra_demo [--frames N] [--setup]
//
// Run it from a folder holding flare.jpg (scripts/demo.sh uses data/).
// VELTRA_CAPTURE=DIR keeps every frame as a PNG in DIR.
#include <VeltraDX7.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char applicationName[] = "VeltraDemo";
char title[] = "VeltraDX7 Demo";
char noSwitch[] = "";
char setupSwitch[] = "-setup";

struct Options {
    long frames = -1; // -1: until Escape or the window closes
    bool setup = false;
};

bool HasDisplay()
{
    const char *headless = std::getenv("VELTRA_HEADLESS");
    if (headless != nullptr && std::strcmp(headless, "1") == 0)
        return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

Options ReadOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            options.frames = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--setup") == 0)
            options.setup = true;
        else
            std::fprintf(stderr, "usage: veltra_demo [--frames N] [--setup]\n");
    }
    if (!HasDisplay() && options.frames < 0)
        options.frames = 120; // nobody can press Escape

    return options;
}


void DrawFrame(VeltraDX7Interface &engine)
{
    engine.BeginRendering();
    engine.ClearScreen(1 | 2); // colour and depth
    engine.EndRendering();
    engine.OnScreen();
}

} // namespace

int main(int argc, char **argv)
{
    Options options = ReadOptions(argc, argv);

    static ConfigureVLDX7 config{};
    config.Size = sizeof config;
    config.Title = title;
    config.ApplicationName = applicationName;
    config.ShowCommand = 1;
    config.CommandLine = options.setup ? setupSwitch : noSwitch;
    config.Width = 640;
    config.Height = 480;
    config.BitsPerPixel = 32;

    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    engine->InitVeltraDX7(&config);

    auto start = std::chrono::steady_clock::now();
    long frames = 0;
    MSG message;
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&message, nullptr, 0, 0))
                break; // Escape or the window's closing
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (frames == options.frames) {
            break;
        } else {
            DrawFrame(*engine);
            ++frames;
        }
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("VeltraDX7 demo: %ld frames in %.2f s\n", frames, seconds.count());
    return 0;
}
