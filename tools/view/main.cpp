// veltra-view: plays any scene the engine can load, in a window or, headless,
// into captured frames. Built against the engine's public header only.
#include "tools/view/FrameRate.h"
#include "tools/view/Glyphs.h"
#include "tools/view/Playback.h"
#include "tools/view/PreparedView.h"
#include "tools/view/Screen.h"
#include "tools/view/WatchSession.h"

#include <VeltraDX7.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

char applicationName[] = "VeltraView";
char title[] = "VeltraDX7 Scene Viewer";
char noSwitch[] = "";
char setupSwitch[] = "-setup";

// Without a display, --watch draws at most this many frames a second.
constexpr double kHeadlessWatchRate = 25;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

bool HasDisplay()
{
    const char *headless = std::getenv("VELTRA_HEADLESS");
    if (headless != nullptr && std::strcmp(headless, "1") == 0)
        return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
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

void DrawFrame(LiveView &view, const FrameRate &rate)
{
    VeltraDX7Interface &engine = view.engine;
    Screen &screen = *view.screen;
    engine.BeginRendering();
    engine.ClearScreen(1 | 2); // colour and depth
    engine.RenderFrame(static_cast<float>(view.playback.Frame()));
    screen.DrawMessage();
    screen.status.Show(view.playback.StatusLine());
    screen.status.Draw();
    if (view.playback.ShowsFrameRate()) {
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
// frame; otherwise by the time that passed. With a watch session, its work
// comes before every frame.
void Play(LiveView &view, long frameCount, WatchSession *session, bool paced)
{
    VeltraDX7Interface &engine = view.engine;
    Playback &playback = view.playback;
    FrameRate rate;
    float lastTimer = engine.GetTimer();
    long frames = 0;
    double nextFrame = Seconds();
    MSG message;
    for (;;) {
        if (stopRequested)
            break;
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
        if (session != nullptr) {
            if (session->Tick(view, Seconds()))
                lastTimer = engine.GetTimer();
            if (session->Done() && (frameCount < 0 || frameCount > frames + 1))
                frameCount = frames + 1; // one frame of what the last reload left, then the end
        }
        if (frameCount < 0) {
            const float timer = engine.GetTimer();
            playback.Advance(timer - lastTimer);
            lastTimer = timer;
        } else if (frames > 0) {
            playback.Advance(1);
        }
        DrawFrame(view, rate);
        rate.Count(Seconds());
        ++frames;
        if (paced) {
            nextFrame += 1.0 / kHeadlessWatchRate;
            const double wait = nextFrame - Seconds();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            else
                nextFrame = Seconds();
        }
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

// VELTRA_VIEW_RELOADS=N: --watch ends after N reloads (for tests).
long ReloadLimit()
{
    const char *text = std::getenv("VELTRA_VIEW_RELOADS");
    if (text == nullptr || *text == '\0')
        return -1;
    char *end = nullptr;
    const long limit = std::strtol(text, &end, 10);
    return *end == '\0' && limit >= 0 ? limit : -1;
}

int Run(const ViewOptions &options)
{
    MakeCaptureFolderAbsolute();
    const std::string flareImage = FindFlareImage();
    std::optional<WatchSession> session;
    if (options.watch) {
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
        session.emplace(options, flareImage, ReloadLimit());
    }
    Stage stage;
    PreparedView view;
    SceneReferences references;
    if (options.watch) {
        Snapshot snapshot = PrepareSnapshot(options, stage, flareImage);
        view = snapshot.view;
        references = snapshot.references;
    } else {
        view = PrepareView(options, stage, flareImage);
    }
    const std::filesystem::path home = std::filesystem::current_path();
    // Objects, images and the flare image are opened by their bare names in
    // the current folder.
    std::filesystem::current_path(stage.path());

    VeltraDX7Interface &engine = *GetVeltraDX7Interface(1);
    StartEngine(engine, options, view);
    LiveView live{engine, nullptr, std::nullopt, Playback(0, 0, 0)};
    std::string sceneName = view.scene;
    engine.LoadScene(&live.scene, sceneName.data());
    engine.LoadTextures(live.scene);
    engine.SetActiveLD3D(live.scene);
    live.screen.emplace(engine);
    LoadMusic(engine, view.music);

    // Everything is loaded: the engine keeps what it still reads open.
    stage.Remove();
    std::filesystem::current_path(home);

    const long first = SceneFrame(engine.GetFirstFrame());
    const long last = SceneFrame(engine.GetFrames());
    live.playback = Playback(first, last, view.cameraCount);
    if (options.start)
        live.playback.GoTo(static_cast<double>(*options.start));
    live.playback.ChooseCamera(options.camera);
    live.playback.SetPaused(options.paused);
    engine.SetCamera(static_cast<unsigned short>(live.playback.Camera()));
    long frameCount = options.frames;
    if (frameCount < 0 && !HasDisplay() && !options.watch)
        frameCount = last >= first ? last - first + 1 : 1; // nobody can press Escape: once through
    if (session)
        session->Started(references);
    engine.SetZeroTimer();
    PlayMusic(engine, view.music);
    Play(live, frameCount, session ? &*session : nullptr, options.watch && !HasDisplay());
    engine.StopMod();
    engine.StopMp3();
    engine.FreeScene(&live.scene);
    return 0;
}

// --check: loads the scene as Run does, headless as the caller asked, and
// ends; a file the engine refuses ends the process in the engine's words.
int Check(const ViewOptions &options)
{
    Stage stage;
    const PreparedView view = PrepareView(options, stage, FindFlareImage());
    std::filesystem::current_path(stage.path());
    VeltraDX7Interface &engine = *GetVeltraDX7Interface(1);
    StartEngine(engine, options, view);
    void *scene = nullptr;
    std::string sceneName = view.scene;
    engine.LoadScene(&scene, sceneName.data());
    engine.LoadTextures(scene);
    engine.SetActiveLD3D(scene);
    Screen screen(engine); // the same lettering, so the same textures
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
        return options.check ? Check(options) : Run(options);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "veltra-view: %s\n", error.what());
        return 1;
    }
}
