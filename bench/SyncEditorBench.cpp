// The sync editor's frame with 500 tracks and 20,000 keys: the editor's
// update (position, cursor, autosave check), the Dear ImGui frame built
// (grid, curve view and key panel into draw lists) and, where an off-screen
// OpenGL context can be made (Mesa's surfaceless EGL), drawn into a
// 1280 x 800 framebuffer and waited for. The cursor moves a row every frame
// so that the grid scrolls. The anchor of the frame drawn is an empty ImGui
// window drawn the same way. Also a key set and undone on that document.
#include "tools/sync/Editor.h"
#include "tools/sync/EditorWindow.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_opengl3.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

constexpr int kTracks = 500;
constexpr int kKeysPerTrack = 40;
constexpr int kGroups = 50;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// A module's rows: 64 orders of 64 rows, 0.12 s each.
TimeBase ModuleRows()
{
    std::vector<PlayedRow> rows;
    for (uint16_t order = 0; order < 64; ++order)
        for (uint16_t row = 0; row < 64; ++row)
            rows.push_back({order, row, 1, double(rows.size()) * 0.12});
    const double end = double(rows.size()) * 0.12;
    return TimeBase::ForModule(std::move(rows), end);
}

// 500 tracks in 50 groups, 40 keys each (20,000), of every type.
SyncDocument LargeDocument()
{
    SyncDocument document;
    document.timeBase = ModuleRows();
    document.music = {MusicKind::Module, "bench.mod", 64, document.timeBase.EndSeconds()};
    const KeyType types[] = {KeyType::Step, KeyType::Linear, KeyType::Smooth, KeyType::Ramp, KeyType::Tcb};
    for (int t = 0; t < kTracks; ++t) {
        const std::string name = "group" + std::to_string(t % kGroups) + ":track" + std::to_string(t);
        Track &track = document.tracks.At(document.tracks.FindOrAdd(name, document.timeBase));
        for (int k = 0; k < kKeysPerTrack; ++k) {
            const int32_t row = (k * 4096 / kKeysPerTrack + t) % 4096;
            track.SetKey({document.timeBase.PositionOf(row), float((k * 7 + t) % 13) - 6.0f, types[(k + t) % 5],
                          0.2f, 0.0f, -0.1f});
        }
        track.Place(document.timeBase);
    }
    return document;
}

// The editor on the large document, its window, and an ImGui context.
struct EditorFixture {
    EditModel model{LargeDocument()};
    MusicData music;
    Editor editor{model, "/nonexistent/bench.sync", music, nullptr, nullptr};
    EditorWindow window;
    double now = 0.0;

    EditorFixture()
    {
        ImGui::CreateContext();
        ImGuiIO &io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::StyleColorsDark();
        // Four columns selected: four curves.
        model.SelectBlock({100, 140, 10, 13});
    }
    ~EditorFixture() { ImGui::DestroyContext(); }

    void Frame()
    {
        now += 1.0 / 60.0;
        model.MoveRows(model.Cursor().row + 1 < model.RowCount() ? 1 : -model.Cursor().row, true);
        editor.Frame(now);
        ImGui::NewFrame();
        window.Build(editor);
        ImGui::Render();
    }
};

// Mesa's surfaceless EGL context with a framebuffer to draw into.
struct OffscreenGl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0, colour = 0;

    bool Make()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return false;
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
            return false;
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return false;
        auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
        auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
        auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(eglGetProcAddress("glGenRenderbuffers"));
        auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(eglGetProcAddress("glBindRenderbuffer"));
        auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(eglGetProcAddress("glRenderbufferStorage"));
        auto attach =
            reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(eglGetProcAddress("glFramebufferRenderbuffer"));
        genFramebuffers(1, &framebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        genRenderbuffers(1, &colour);
        bindRenderbuffer(GL_RENDERBUFFER, colour);
        storage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glViewport(0, 0, kWidth, kHeight);
        return true;
    }

    ~OffscreenGl()
    {
        if (context != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        if (display != EGL_NO_DISPLAY)
            eglTerminate(display);
    }
};

void SyncEditorFrameBuilt(benchmark::State &state)
{
    EditorFixture fixture;
    unsigned char *pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    for (auto _ : state) {
        fixture.Frame();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK(SyncEditorFrameBuilt)->Unit(benchmark::kMillisecond);

void SyncEditorFrameDrawn(benchmark::State &state)
{
    OffscreenGl gl;
    if (!gl.Make()) {
        state.SkipWithError("no surfaceless EGL context for OpenGL 3.3 here");
        return;
    }
    EditorFixture fixture;
    ImGui_ImplOpenGL3_Init("#version 330 core");
    for (auto _ : state) {
        ImGui_ImplOpenGL3_NewFrame();
        fixture.Frame();
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
    }
    ImGui_ImplOpenGL3_Shutdown();
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK(SyncEditorFrameDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor of the frame drawn: an empty ImGui window drawn the same way,
// what clearing and drawing the framebuffer costs without the editor.
void ImGuiEmptyFrameDrawn(benchmark::State &state)
{
    OffscreenGl gl;
    if (!gl.Make()) {
        state.SkipWithError("no surfaceless EGL context for OpenGL 3.3 here");
        return;
    }
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().DisplaySize = ImVec2(kWidth, kHeight);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    for (auto _ : state) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::Begin("##empty", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::End();
        ImGui::Render();
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
}
BENCHMARK(ImGuiEmptyFrameDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

// A key set on the large document and undone: two edits, each a record.
void SyncEditorEditAndUndo(benchmark::State &state)
{
    EditModel model(LargeDocument());
    model.MoveCursorTo({2000, 250}, false);
    float value = 0.0f;
    for (auto _ : state) {
        model.SetValue(value += 1.0f);
        model.Undo();
    }
}
BENCHMARK(SyncEditorEditAndUndo)->Unit(benchmark::kMicrosecond);

} // namespace
