// The screen effects and the sprites on the headless OpenGL device at
// 640x480: one frame (begin, clear, the effect, end) per iteration, waited
// for with glFinish so that the time is the frame's and not only its
// submission. Each reports the C++ allocations a frame makes (the waiting
// left out), which must be none once the first frames have set everything up.
#include "NewCounter.h"
#include "interface/Engine.h"
#include "interface/Frame.h"
#include "platform/d3d/GlApi.h"
#include "sprite/SpriteDefinition.h"
#include "sprite/SpriteDrawing.h"
#include "support/HeadlessDevice.h"
#include "support/JpegWriter.h"
#include "support/ScreenEngine.h"
#include "texture/RenderEffects.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kSprites = 8;

struct BenchScreen {
    explicit BenchScreen(const std::vector<DataFile> &files = {})
        : gpu(kWidth, kHeight),
          engine({gpu.directDraw, gpu.device, gpu.target, nullptr, kWidth, kHeight, Depth24Format()}, files)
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
    uint64_t news = 0;
    for (auto _ : state) {
        uint64_t before = NewCount();
        frame();
        news += NewCount() - before;
        glFinish();
    }
    double frames = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["news_per_frame"] = NewCounting() ? static_cast<double>(news) / frames : -1;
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

} // namespace
