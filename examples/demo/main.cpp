// The VeltraDX7 sample demo: a host program built the way demo makers build
// theirs, against the public header and libVeltraDX7.so only. It plays about
// 78 seconds of LightWave scenes, effects and sprites to its own music and
// ends by itself, on Escape or when the window closes.
//
//     veltra_demo [--plain] [--frames N] [--setup] [--size WxH] [--data DIR] [--sync FILE]
//                 [--editor-port N]
//
// It reads its data from the archive demo.vdk (cached), or with --plain from
// the loose files of content/, both made by the build in DIR (the build
// folder of the demo unless --data names another). Its cues come from the
// sync file demo.sync among them, or FILE with --sync; VELTRA_SYNC=edit reads
// and writes that file as a plain file and follows the sync editor live,
// looking for it on the loopback address at the sync library's port or at N
// (docs/sync.md). --frames N stops after N frames; --size asks for a screen
// size when the setup dialog has no saved choice. VELTRA_CAPTURE=DIR keeps
// every frame as a PNG, VELTRA_RECORD=FILE records an MP4
// (docs/recording.md).
#include "Demo.h"

#include <VeltraDX7.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

char applicationName[] = "VeltraDemo";
char title[] = "VeltraDX7 Demo";
char noSwitch[] = "";
char setupSwitch[] = "-setup";
char archiveName[] = "demo.vdk";

struct Options {
    long frames = -1; // -1: to the end of the demo
    bool setup = false;
    bool plain = false;
    unsigned short width = 640;
    unsigned short height = 480;
    std::string data = VELTRA_DEMO_DATA;
    std::string sync = "demo.sync";
    unsigned short editorPort = 0; // 0: the sync library's default
};

[[noreturn]] void Usage()
{
    std::fputs("usage: veltra_demo [--plain] [--frames N] [--setup] [--size WxH] [--data DIR] [--sync FILE]\n"
               "                   [--editor-port N]\n",
               stderr);
    std::exit(2);
}

Options ReadOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
            options.frames = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
            unsigned width = 0, height = 0;
            if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2 || width == 0 || height == 0 ||
                width > 65535 || height > 65535)
                Usage();
            options.width = static_cast<unsigned short>(width);
            options.height = static_cast<unsigned short>(height);
        } else if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
            options.data = argv[++i];
        } else if (std::strcmp(argv[i], "--sync") == 0 && hasValue) {
            options.sync = argv[++i];
        } else if (std::strcmp(argv[i], "--editor-port") == 0 && hasValue) {
            char *end = nullptr;
            long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 1 || port > 65535)
                Usage();
            options.editorPort = static_cast<unsigned short>(port);
        } else if (std::strcmp(argv[i], "--setup") == 0) {
            options.setup = true;
        } else if (std::strcmp(argv[i], "--plain") == 0) {
            options.plain = true;
        } else {
            Usage();
        }
    }
    return options;
}

// The folder the engine reads from: the archive's, or the loose files'.
void EnterDataFolder(const Options &options)
{
    std::string folder = options.plain ? options.data + "/content" : options.data;
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "veltra_demo: cannot enter %s (build the demo first)\n", folder.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    Options options = ReadOptions(argc, argv);
    EnterDataFolder(options);

    static ConfigureVLDX7 config{};
    config.Size = sizeof config;
    config.Title = title;
    config.ApplicationName = applicationName;
    config.ShowCommand = 1;
    config.CommandLine = options.setup ? setupSwitch : noSwitch;
    config.Width = options.width;
    config.Height = options.height;
    config.BitsPerPixel = 32;
    config.ArchiveFileName = archiveName;
    config.FileAccessMode = options.plain ? 0 : 2; // 2: archive, cached

    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    engine->InitVeltraDX7(&config);
    engine->HideMouse();
    static demo::Demo show(*engine, options.sync.c_str(), options.editorPort);
    show.Load();

    auto start = std::chrono::steady_clock::now();
    long frames = 0;
    MSG message;
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&message, nullptr, 0, 0))
                break; // Escape or the window's closing
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (frames == options.frames || !show.DrawFrame()) {
            break;
        } else {
            ++frames;
        }
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("VeltraDX7 demo: %ld frames in %.2f s (%.1f frames per second)\n", frames, seconds.count(),
                seconds.count() > 0 ? double(frames) / seconds.count() : 0.0);
    return 0;
}
