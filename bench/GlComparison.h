// Shared by the benchmarks that hold a frame drawn through the Direct3D
// layer against the same frame drawn with direct OpenGL calls on the same
// context: the direct side's off-screen target and programs, and the timing
// loop that alternates the two frames so that both see the same machine load.
// Counters: mean frame times (ms) and ratio = layer / direct; the same in
// processor time of the whole process (cpu_ratio), which other programs on a
// shared machine disturb far less than elapsed time.
#pragma once

#include "platform/d3d/GlApi.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// A colour texture and a depth buffer in a framebuffer object.
class DirectTarget {
public:
    DirectTarget(int width, int height);
    ~DirectTarget();
    DirectTarget(const DirectTarget &) = delete;
    DirectTarget &operator=(const DirectTarget &) = delete;

    // Binds the target and its viewport; depth test LEQUAL with writes, back
    // faces culled, no blending, no scissor.
    void BindForOpaqueDrawing() const;
    // Rows as stored (row 0 first), 0xAARRGGBB.
    std::vector<uint32_t> Pixels() const;

private:
    int width_, height_;
    GLuint color_ = 0, depth_ = 0, framebuffer_ = 0;
};

// Compiles and links a program; throws with the log when that fails.
GLuint LinkProgram(const char *vertexSource, const char *fragmentSource);
// The fragment program of the direct sides: u_texture at v_texCoord times
// v_color, as the engine's first texture stage modulates.
extern const char kModulatedTextureFragment[];

// Elapsed and process time spent in one side's frames.
struct SideTime {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    template <typename Frame>
    void Time(Frame &&frame)
    {
        const double wall = WallSeconds(), cpu = ProcessSeconds();
        frame();
        wallSeconds += WallSeconds() - wall;
        cpuSeconds += ProcessSeconds() - cpu;
    }
    static double WallSeconds();
    // Processor time of the whole process (the rasteriser's threads too).
    static double ProcessSeconds();
};

// The layer's OpenGL state cache forgets what it sent, after a direct frame
// changed OpenGL behind it.
void ForgetLayerState();

void ReportComparison(benchmark::State &state, const SideTime &layer, const SideTime &direct);

// Frame n through the layer, then frame n directly, for every iteration,
// after a few frames of each that build programs and warm caches.
template <typename LayerFrame, typename DirectFrame>
void CompareFrames(benchmark::State &state, LayerFrame &&layerFrame, DirectFrame &&directFrame)
{
    int n = 0;
    for (; n < 3; ++n) {
        layerFrame(n);
        directFrame(n);
        ForgetLayerState();
    }
    SideTime layer, direct;
    for (auto _ : state) {
        layer.Time([&] { layerFrame(n); });
        direct.Time([&] { directFrame(n); });
        ForgetLayerState();
        ++n;
    }
    ReportComparison(state, layer, direct);
}
