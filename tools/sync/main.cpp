// veltra-sync: the sync editor. Opens a sync file with its music, shows its
// tracks as a tracker shows patterns with a curve view under them, plays
// the music, and keeps every demo linked in edit mode in step with it.
// docs/sync.md lists its keys.
#include "tools/sync/DocumentFiles.h"
#include "tools/sync/Editor.h"
#include "tools/sync/EditorOptions.h"
#include "tools/sync/EditorWindow.h"
#include "tools/sync/EventScript.h"
#include "tools/sync/InputState.h"
#include "tools/sync/LinkBridge.h"
#include "tools/sync/MusicPlayer.h"
#include "tools/sync/Screenshot.h"
#include "tools/sync/ViewFile.h"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

// Frames a second at most: under a virtual display nothing else paces them.
constexpr double kFrameSeconds = 1.0 / 60.0;

// Owns the SDL window, its OpenGL context and the ImGui context built on it. The destructor undoes
// Open in reverse and copes with a partly opened Window left by a failed Open.
struct Window {
    SDL_Window *sdl = nullptr;
    SDL_GLContext context = nullptr;

    ~Window()
    {
        // ImGui and its backends are shut down only when a context exists, because Open starts
        // them only after the context was made.
        if (context != nullptr) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
            SDL_GL_DeleteContext(context);
        }
        if (sdl != nullptr)
            SDL_DestroyWindow(sdl);
        // No SDL_Quit: it unloads the X11 and OpenGL libraries, whose own
        // allocations would then look leaked, and the process ends here.
    }

    bool Open(const EditorOptions &options, std::string &error)
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = std::string("no display: ") + SDL_GetError();
            return false;
        }
        // A core 3.3 context matches the "#version 330 core" that Open passes to ImGui's OpenGL
        // backend below.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        const std::string title = "veltra-sync " + options.syncPath;
        sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        context = sdl != nullptr ? SDL_GL_CreateContext(sdl) : nullptr;
        if (context == nullptr) {
            error = std::string("no OpenGL 3.3 window: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(sdl, context);
        // Swap interval 1 asks for vsync where the display offers it.
        SDL_GL_SetSwapInterval(1);
        ImGui::CreateContext();
        // A null IniFilename stops ImGui from reading or writing its ini file.
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui_ImplSDL2_InitForOpenGL(sdl, context);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        return true;
    }
};

double Now()
{
    // Seconds on the steady clock, whose epoch is unspecified. Only differences between two Now
    // values have a fixed meaning.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The music's notes or waveform; the model learns an MP3's length.
MusicData AnalyseMusic(const OpenedDocument &opened, EditModel &model)
{
    MusicData music;
    std::string error;
    // Without music bytes, the MusicData stays empty and the model is left untouched.
    if (opened.musicBytes.empty())
        return music;
    // A module has its notes read, and any other kind is decoded as a stream. A failure is only
    // printed: the editor opens with whatever the music holds.
    const bool read = model.Time().Kind() == MusicKind::Module
                          ? ReadModuleNotes(opened.musicBytes, model.Time(), music, error)
                          : DecodeStream(opened.musicBytes, model.Time(), music, error);
    if (!read)
        std::fprintf(stderr, "veltra-sync: %s: %s\n", opened.musicPath.c_str(), error.c_str());
    // The number of peaks becomes the model's grid row count. Without peaks the grid is left as it
    // was.
    if (!music.peaks.empty())
        model.SetGridRows(int32_t(music.peaks.size()));
    return music;
}

std::unique_ptr<LinkBridge> StartLink(EditModel &model, const EditorOptions &options, std::string &status)
{
    EditorLinkSettings settings;
    settings.address = options.address;
    // A port of 0 means none was given, so kDefaultEditorPort is used.
    settings.port = options.port != 0 ? options.port : kDefaultEditorPort;
    const TimeBase &time = model.Time();
    settings.music = {time.Kind(), model.Music().orderCount, uint32_t(time.RowCount()), model.Music().seconds,
                      model.Music().name};
    std::string error;
    std::unique_ptr<LinkBridge> bridge = LinkBridge::Listen(model, settings, error);
    // Failing to listen is not fatal. Run goes on with a null bridge, and the reason becomes the
    // status line.
    if (bridge == nullptr) {
        status = "no live link: " + error;
        std::fprintf(stderr, "veltra-sync: %s\n", status.c_str());
    }
    return bridge;
}

// Events into ImGui and the editor; false when the window is to close.
bool TakeEvents(Editor &editor, const EditorWindow &window, InputState &input)
{
    SDL_Event event;
    bool open = true;
    while (SDL_PollEvent(&event)) {
        input.Take(event);
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT)
            open = false;
        // Keys reach the editor only while neither the window's prompt nor an ImGui text field
        // takes typing, so typed text does not run editor commands. Every event still goes to
        // InputState and ImGui.
        if (event.type == SDL_KEYDOWN && !window.Prompting() && !ImGui::GetIO().WantTextInput)
            editor.Key(event.key.keysym.sym, event.key.keysym.mod);
    }
    return open;
}

// One frame drawn; a screenshot of it when asked for.
void DrawFrame(Editor &editor, EditorWindow &window, const Window &display, const InputState &input,
               const std::string &shot)
{
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // Apply runs after the SDL backend's NewFrame and before ImGui::NewFrame. What it sets on the
    // IO therefore holds for this frame.
    input.Apply(ImGui::GetIO());
    ImGui::NewFrame();
    window.Build(editor);
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(display.sdl, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // The back buffer is read before the swap, while it still holds this frame. An empty shot path
    // means no screenshot was asked for.
    if (!shot.empty() && !SaveFramePng(width, height, shot))
        std::fprintf(stderr, "veltra-sync: the screenshot %s could not be written\n", shot.c_str());
    SDL_GL_SwapWindow(display.sdl);
}

int Run(const EditorOptions &options)
{
    OpenRequest request{options.syncPath, options.musicPath, options.recover, options.grid};
    OpenedDocument opened;
    std::string error;
    if (!OpenDocument(request, opened, error)) {
        std::fprintf(stderr, "veltra-sync: %s\n", error.c_str());
        return 1;
    }
    for (const std::string &warning : opened.warnings)
        std::fprintf(stderr, "veltra-sync: %s\n", warning.c_str());
    EventScript script;
    if (!options.script.empty() && !script.Load(options.script, error)) {
        std::fprintf(stderr, "veltra-sync: %s\n", error.c_str());
        return 1;
    }
    // The view is applied to the model first. The music is analysed after that and may set the
    // model's grid rows.
    EditModel model(std::move(opened.document));
    ReadView(options.syncPath, model);
    const MusicData music = AnalyseMusic(opened, model);

    Window display;
    if (!display.Open(options, error)) {
        std::fprintf(stderr, "veltra-sync: %s\n", error.c_str());
        return 1;
    }
    // The status line shows the first opening warning, or else the opened path. A warning from the
    // player replaces it.
    std::string status = opened.warnings.empty() ? "opened " + options.syncPath : opened.warnings.front();
    // Only module music reaches the player as bytes; any other music goes to the player only
    // through the analysed data.
    MusicPlayer player(model.Time().Kind() == MusicKind::Module ? opened.musicBytes : std::vector<uint8_t>{}, music,
                       model.Time(), options.silent, error);
    if (!error.empty())
        status = error;
    std::unique_ptr<LinkBridge> bridge = StartLink(model, options, status);
    // The editor keeps the player and the bridge as pointers, and the bridge may be null. Both are
    // declared before the editor, so both outlive it.
    Editor editor(model, options.syncPath, music, &player, bridge.get());
    // The beat grid settings apply to module music only.
    if (model.Time().Kind() == MusicKind::Module)
        editor.SetBeats(options.grid.rowsPerBeat, options.grid.beatsPerBar);
    editor.Tell(status);

    EditorWindow window;
    InputState input;
    int exitStatus = 0;
    // Each pass takes a script step (in script mode), then the events, then the editor's frame at
    // the pass's start time, then drawing. It then sleeps so that a pass lasts at least
    // kFrameSeconds.
    for (bool open = true; open;) {
        const double started = Now();
        ScriptContext context{editor, window, display.sdl, started, {}};
        if (!options.script.empty()) {
            const EventScript::Outcome outcome = script.Step(context);
            if (outcome == EventScript::Outcome::Failed) {
                std::fprintf(stderr, "veltra-sync: %s\n", script.Failure().c_str());
                exitStatus = 1;
            }
            // The loop ends once the script is no longer Going. A failure sets exit status 1 but
            // still leaves through the normal close.
            open = outcome == EventScript::Outcome::Going;
        }
        // TakeEvents runs on every pass, even after the script has ended, and either result can
        // close the window.
        open = TakeEvents(editor, window, input) && open;
        editor.Frame(started);
        DrawFrame(editor, window, display, input, context.shot);
        // Example: a pass that took 0.005 s sleeps about 0.0117 s, and a pass slower than 1/60 s
        // does not sleep at all.
        const double left = kFrameSeconds - (Now() - started);
        if (left > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
    // Close runs on every way out of the loop, a failed script included.
    editor.Close();
    return exitStatus;
}

} // namespace

int main(int argc, char **argv)
{
    EditorOptions options;
    std::string error;
    // The options start after the program name. A bad one prints the error followed by the usage
    // text, and exits with status 1.
    if (!ReadEditorOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "veltra-sync: %s\n%s", error.c_str(), kEditorUsage);
        return 1;
    }
    return Run(options);
}
