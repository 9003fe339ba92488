// The screen effects and the sprites on the headless OpenGL device at
// 640x480: one frame (begin, clear, the effect, end) per iteration, waited
// for with glFinish so that the time is the frame's and not only its
// submission. Each reports the heap allocations a frame makes (the waiting
// left out): those of the program's own code, which must be none once the
// first frames have set everything up, apart from those of the OpenGL
// driver's code.
// SceneRenderFrame and SceneIntoTextureWithBlur draw the same scene, plainly
// and through the render target with the trail.
#include "AllocationCounter.h"
#include "display/Frame.h"
#include "platform/d3d/GlApi.h"
#include "render/ActiveScene.h"
#include "render/MeshBuffer.h"
#include "render/RenderEffects.h"
#include "scene/SceneLoader.h"
#include "scene/Surface.h"
#include "sprite/SpriteDefinition.h"
#include "sprite/SpriteDrawing.h"
#include "support/HeadlessDevice.h"
#include "support/JpegWriter.h"
#include "support/LwobWriter.h"
#include "support/SceneScript.h"
#include "support/ScreenEngine.h"
#include "texture/TextureManager.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kSprites = 8;

struct BenchScreen {
    explicit BenchScreen(const std::vector<DataFile> &files = {})
        : gpu(kWidth, kHeight),
          engine(HeadlessScreen(gpu), files)
    {
    }
    HeadlessDevice gpu;
    ScreenEngine engine;
};

// Frames with draw inside them; a few first frames make whatever is made
// once (programs, buffers) before counting starts.
void RunFrames(benchmark::State &state, const std::function<void()> &draw)
{
    auto frame = [&] {
        BeginRendering();
        ClearBuffers(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        draw();
        EndRendering();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    glFinish();
    WatchOpenGlDriver();
    uint64_t mallocs = 0, driverMallocs = 0;
    for (auto _ : state) {
        const uint64_t mallocsBefore = HeapAllocations(), driverBefore = DriverHeapAllocations();
        frame();
        mallocs += HeapAllocations() - mallocsBefore;
        driverMallocs += DriverHeapAllocations() - driverBefore;
        glFinish();
    }
    const double frames = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    const bool counted = HeapAllocationsCounted();
    state.counters["own_allocs_per_frame"] = counted ? static_cast<double>(mallocs - driverMallocs) / frames : -1;
    state.counters["driver_allocs_per_frame"] = counted ? static_cast<double>(driverMallocs) / frames : -1;
}

void EffectRenderTexture(benchmark::State &state)
{
    BenchScreen screen;
    RunFrames(state, [] { RenderTexture(); });
}
BENCHMARK(EffectRenderTexture)->Unit(benchmark::kMicrosecond)->UseRealTime();

void EffectTwoTexturesHorizontal(benchmark::State &state)
{
    BenchScreen screen;
    RunFrames(state, [] { RenderTwoTexturesHorizontal(10.0f); });
}
BENCHMARK(EffectTwoTexturesHorizontal)->Unit(benchmark::kMicrosecond)->UseRealTime();

void EffectTwoTexturesVertical(benchmark::State &state)
{
    BenchScreen screen;
    RunFrames(state, [] { RenderTwoTexturesVertical(10.0f); });
}
BENCHMARK(EffectTwoTexturesVertical)->Unit(benchmark::kMicrosecond)->UseRealTime();

void EffectBlur(benchmark::State &state)
{
    BenchScreen screen;
    RunFrames(state, [] { RenderTwoTexturesWithBlur(128); });
}
BENCHMARK(EffectBlur)->Unit(benchmark::kMicrosecond)->UseRealTime();

void EffectRenderIntoTextureWithoutScene(benchmark::State &state)
{
    BenchScreen screen;
    RunFrames(state, [] { RenderIntoTexture(0.0f, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER); });
}
BENCHMARK(EffectRenderIntoTextureWithoutScene)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Eight sprites of two quads each over the screen, every second one faded.
void FrameWithEightSprites(benchmark::State &state)
{
    BenchScreen screen({{"red.jpg", MakeJpeg(64, 64, JpegKind::Baseline, 220, 40, 40)},
                        {"blue.jpg", MakeJpeg(64, 64, JpegKind::Baseline, 40, 40, 220)}});
    std::string names[kSprites];
    for (int i = 0; i < kSprites; ++i) {
        names[i] = "sprite" + std::to_string(i);
        NewSprite(names[i].c_str(), 2);
        float x = 0.1f * static_cast<float>(i);
        AddIntoSprite(1, x, 0.1f, x + 0.2f, 0.4f, "red.jpg");
        AddIntoSprite(2, x, 0.5f, x + 0.2f, 0.8f, i % 2 == 0 ? "blue.jpg" : "red.jpg");
    }
    RunFrames(state, [&] {
        for (int i = 0; i < kSprites; ++i) {
            SetSprite(names[i].c_str());
            if (i % 2 == 0)
                DrawSprite();
            else
                SpriteFadeInNotAdditive(160.0f);
        }
    });
}
BENCHMARK(FrameWithEightSprites)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A scene of 16 textured, lit squares turning and moving in front of the
// camera, one distant light.
std::vector<DataFile> SceneFiles()
{
    std::vector<DataFile> files = {
        {"tile.jpg", MakeJpeg(128, 128, JpegKind::Baseline, 180, 120, 60, true)},
        {"square.lwo", LwobFile({PointsChunk({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}),
                                 SurfaceNamesChunk({"Tile"}), PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}),
                                 SurfaceChunk("Tile", {ColorSubChunk(200, 200, 200),
                                                       WordSubChunk("FLAG", kSurfaceDoubleSided),
                                                       NameSubChunk("CTEX", "Planar Image Map"),
                                                       NameSubChunk("TIMG", "tile.jpg"),
                                                       WordSubChunk("TFLG", 4),
                                                       VectorSubChunk("TSIZ", 2, 2, 1),
                                                       FloatSubChunk("TOPC", 1.0f)})})},
    };
    std::string text = SceneHeader();
    for (int i = 0; i < 16; ++i) {
        float x = static_cast<float>(i % 4) * 3.0f - 4.5f, y = static_cast<float>(i / 4) * 3.0f - 4.5f;
        SceneKey first = PoseKey(0, x, y, 0), last = PoseKey(60, x + 1.0f, y, 2.0f);
        last.values[3] = 360.0f;
        text += "LoadObject square.lwo\n" + MotionBlock("ObjectMotion (unnamed)", {first, last}) + "\n";
    }
    text += LightBlock("Sun", "LightColor 255 255 255\nLgtIntensity 1\nLightType 0\n");
    text += MotionBlock("CameraMotion (unnamed)", {PoseKey(0, 0, 0, -20)}) + "ZoomFactor 3.2\n\n";
    files.push_back(TextFile("scene.lws", text));
    return files;
}

// The scene loaded, lit and current with its camera, on the bench screen.
struct BenchScene {
    BenchScene() : screen(SceneFiles())
    {
        void *handle = nullptr;
        LoadSceneForDrawing(&handle, "scene.lws");
        scene = static_cast<Scene *>(handle);
        SetActiveLD3D(scene);
        SetCamera(1);
        LoadTextures(scene);
    }
    ~BenchScene() { FreeScene(scene); }
    BenchScreen screen;
    Scene *scene = nullptr;
};

// The scene's time goes round its 60 frames.
float NextTime(float &time)
{
    time = time >= 60.0f ? 0.0f : time + 0.5f;
    return time;
}

void SceneRenderFrame(benchmark::State &state)
{
    BenchScene bench;
    float time = 0.0f;
    RunFrames(state, [&] { RenderFrame(NextTime(time)); });
}
BENCHMARK(SceneRenderFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void SceneIntoTextureWithBlur(benchmark::State &state)
{
    BenchScene bench;
    float time = 0.0f;
    RunFrames(state, [&] {
        RenderIntoTexture(NextTime(time), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        RenderTwoTexturesWithBlur(128);
    });
}
BENCHMARK(SceneIntoTextureWithBlur)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
