// veltra-view: plays any scene the engine can load, in a window or, headless,
// into captured frames. Built against the engine's public header only.
#include "tools/view/FrameRate.h"
#include "tools/view/Glyphs.h"
#include "tools/view/Playback.h"
#include "tools/view/PreparedView.h"
#include "tools/view/TextSprite.h"

#include <VeltraDX7.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

char applicationName[] = "VeltraView";
char title[] = "VeltraDX7 Scene Viewer";
char noSwitch[] = "";
char setupSwitch[] = "-setup";

bool HasDisplay()
{
    const char *headless = std::getenv("VELTRA_HEADLESS");
    if (headless != nullptr && std::strcmp(headless, "1") == 0)
        return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// The 32-bit frame numbers the engine hands over as unsigned values.
long SceneFrame(unsigned long value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

void StartEngine(VeltraDX7Interface &engine, const ViewOptions &options, const PreparedView &view)
{
    static ConfigureVLDX7 config{};
    static std::string archive;
    archive = view.archive;
    config.Size = sizeof config;
    config.Title = title;
    config.ApplicationName = applicationName;
    config.ShowCommand = 1;
    config.CommandLine = options.setup ? setupSwitch : noSwitch;
    config.Width = 640;
    config.Height = 480;
    config.BitsPerPixel = 32;
    config.FileAccessMode = archive.empty() ? 0 : 2;
    config.ArchiveFileName = archive.empty() ? nullptr : archive.data();
    engine.InitVeltraDX7(&config);
}

void LoadMusic(VeltraDX7Interface &engine, std::string name)
{
    if (name.empty())
        return;
    if (IsMp3Name(name))
        engine.LoadMp3(name.data());
    else
        engine.LoadMod(name.data());
}

void PlayMusic(VeltraDX7Interface &engine, const std::string &name)
{
    if (name.empty())
        return;
    if (IsMp3Name(name))
        engine.PlayMp3();
    else
        engine.PlayMod();
}

struct Screen {
    TextSprite status;
    TextSprite frameRate;
};

void DrawFrame(VeltraDX7Interface &engine, const Playback &playback, Screen &screen, const FrameRate &rate)
{
    engine.BeginRendering();
    engine.ClearScreen(1 | 2); // colour and depth
    engine.RenderFrame(static_cast<float>(playback.Frame()));
    screen.status.Show(playback.StatusLine());
    screen.status.Draw();
    if (playback.ShowsFrameRate()) {
        char line[32];
        std::snprintf(line, sizeof line, "%.1f fps", rate.Rate());
        screen.frameRate.Show(line);
        screen.frameRate.Draw();
    }
    engine.EndRendering();
    engine.OnScreen();
}

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The host's message loop: keys before they are dispatched, a frame
// whenever no message waits. With a count, every frame moves on by one scene
// frame; otherwise by the time that passed.
void Play(VeltraDX7Interface &engine, Playback &playback, Screen &screen, long frameCount)
{
    FrameRate rate;
    float lastTimer = engine.GetTimer();
    long frames = 0;
    MSG message;
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&message, nullptr, 0, 0))
                break; // Escape or the window's closing
            if (message.message == WM_KEYDOWN && playback.Key(message.wParam))
                engine.SetCamera(static_cast<unsigned short>(playback.Camera()));
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        if (frames == frameCount)
            break;
        if (frameCount < 0) {
            const float timer = engine.GetTimer();
            playback.Advance(timer - lastTimer);
            lastTimer = timer;
        } else if (frames > 0) {
            playback.Advance(1);
        }
        DrawFrame(engine, playback, screen, rate);
        rate.Count(Seconds());
        ++frames;
    }
}

// The engine makes the capture folder at start-up and writes into it every
// frame; a relative name must mean the same folder then and later.
void MakeCaptureFolderAbsolute()
{
    const char *folder = std::getenv("VELTRA_CAPTURE");
    if (folder != nullptr && folder[0] != '\0')
        setenv("VELTRA_CAPTURE", std::filesystem::absolute(folder).c_str(), 1);
}

int Run(const ViewOptions &options)
{
    MakeCaptureFolderAbsolute();
    Stage stage;
    const PreparedView view = PrepareView(options, stage, FindFlareImage());
    const std::filesystem::path home = std::filesystem::current_path();
    // Objects, images and the flare image are opened by their bare names in
    // the current folder.
    std::filesystem::current_path(stage.path());

    VeltraDX7Interface &engine = *GetVeltraDX7Interface(1);
    StartEngine(engine, options, view);
    void *scene = nullptr;
    std::string sceneName = view.scene;
    engine.LoadScene(&scene, sceneName.data());
    engine.LoadTextures(scene);
    engine.SetActiveLD3D(scene);
    engine.SetCamera(1);
    Screen screen{TextSprite(engine, "vwstatus", 0.02f, 0.94f, 40), TextSprite(engine, "vwfps", 0.78f, 0.02f, 12)};
    screen.status.Show(kGlyphCharacters); // loads every character's image now
    LoadMusic(engine, view.music);

    // Everything is loaded: the engine keeps what it still reads open.
    stage.Remove();
    std::filesystem::current_path(home);

    const long first = SceneFrame(engine.GetFirstFrame());
    const long last = SceneFrame(engine.GetFrames());
    Playback playback(first, last, view.cameraCount);
    long frameCount = options.frames;
    if (frameCount < 0 && !HasDisplay())
        frameCount = last >= first ? last - first + 1 : 1; // nobody can press Escape: once through
    engine.SetZeroTimer();
    PlayMusic(engine, view.music);
    Play(engine, playback, screen, frameCount);
    engine.StopMod();
    engine.StopMp3();
    engine.FreeScene(&scene);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        std::fputs(kViewUsage, stdout);
        return 0;
    }
    ViewOptions options;
    if (!ReadViewOptions(words, options)) {
        std::fputs(kViewUsage, stderr);
        return 2;
    }
    try {
        return Run(options);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "veltra-view: %s\n", error.what());
        return 1;
    }
}
