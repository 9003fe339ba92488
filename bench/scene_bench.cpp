// Scene import and animation speed: loading a scene of 20 large objects from
// plain files and from the cached archive (stored and compressed members),
// evaluating a long spline track, and the two matrix operations every node
// and camera uses each frame.
#include "AllocationCounter.h"
#include "math/Matrix.h"
#include "scene/Keyframes.h"
#include "scene/Scene.h"
#include "scene/SceneLoader.h"

#include "support/LwobWriter.h"
#include "support/SceneFixtures.h"
#include "support/SceneScript.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <malloc.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 20;
constexpr int kGrid = 128; // 128 x 128 = 16,384 points, the most an object may have

// A wavy 128 x 128 grid with the most triangles one surface can list.
Bytes LargeObject(int seed)
{
    std::vector<LwobPoint> points;
    for (int row = 0; row < kGrid; ++row)
        for (int column = 0; column < kGrid; ++column)
            points.push_back({static_cast<float>(column), std::sin(0.1f * static_cast<float>(row * column + seed)),
                              static_cast<float>(row)});
    std::vector<LwobPolygon> triangles;
    for (int row = 0; row + 1 < kGrid && triangles.size() < kMaxSurfaceTriangles; ++row) {
        for (int column = 0; column + 1 < kGrid && triangles.size() < kMaxSurfaceTriangles; ++column) {
            const auto at = [](int r, int c) { return static_cast<int16_t>(r * kGrid + c); };
            triangles.push_back({{at(row, column), at(row, column + 1), at(row + 1, column + 1)}, 1});
            if (triangles.size() < kMaxSurfaceTriangles)
                triangles.push_back({{at(row, column), at(row + 1, column + 1), at(row + 1, column)}, 1});
        }
    }
    return LwobFile({PointsChunk(points), SurfaceNamesChunk({"Ground"}), PolygonsChunk(triangles),
                     SurfaceChunk("Ground", {ColorSubChunk(90, 160, 60), WordSubChunk("FLAG", 4),
                                             NameSubChunk("CTEX", "Planar Image Map"), WordSubChunk("TFLG", 2),
                                             VectorSubChunk("TSIZ", 128, 1, 128), NameSubChunk("TIMG", "grass.jpg")})});
}

struct LargeScene {
    std::vector<DataFile> files;
    int64_t objectBytes = 0;
};

const LargeScene &BuildLargeScene()
{
    static const LargeScene scene = [] {
        LargeScene built;
        std::string text = SceneHeader() + "PreviewLastFrame 300\nFramesPerSecond 30\n";
        for (int i = 0; i < kObjects; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "land%02d.lwo", i);
            built.files.push_back({name, LargeObject(i)});
            built.objectBytes += static_cast<int64_t>(built.files.back().data.size());
            text += ObjectBlock(std::string("Objects\\") + name);
        }
        built.files.push_back(TextFile("scene.lws", WithCrLf(text + CameraBlock())));
        return built;
    }();
    return scene;
}

// Where the memory of a loaded scene comes from. Fresh: glibc hands the
// large mesh arrays back to the kernel when a scene is freed, so every load
// page-faults its records in, as the first scene of a process does; on this
// kind of virtual machine the faults cost more than the loading itself.
// Warm: the allocator is told to keep freed memory, so only the loader's own
// work is timed. The allocator's documented defaults are put back after.
enum class Memory { Fresh, Warm };

void LoadLargeScene(benchmark::State &state, DataAccess access, Packing packing, Memory memory)
{
    const LargeScene &scene = BuildLargeScene();
    SceneData data(access, scene.files, packing);
    if (memory == Memory::Warm) {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
    }
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        void *handle = nullptr;
        LoadScene(&handle, "scene.lws");
        benchmark::DoNotOptimize(handle);
        FreeScene(static_cast<Scene *>(handle));
    }
    ReportAllocations(state, before);
    if (memory == Memory::Warm) {
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
    }
    state.SetBytesProcessed(state.iterations() * scene.objectBytes);
    state.counters["objectBytes"] = static_cast<double>(scene.objectBytes);
}

BENCHMARK_CAPTURE(LoadLargeScene, PlainFiles_Fresh, DataAccess::PlainFiles, Packing::Stored, Memory::Fresh)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadLargeScene, ArchiveCached_Fresh, DataAccess::ArchiveCached, Packing::Stored, Memory::Fresh)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadLargeScene, PlainFiles_Warm, DataAccess::PlainFiles, Packing::Stored, Memory::Warm)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadLargeScene, ArchiveCached_Warm, DataAccess::ArchiveCached, Packing::Stored, Memory::Warm)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadLargeScene, ArchiveCachedCompressed_Warm, DataAccess::ArchiveCached, Packing::Compressed,
                  Memory::Warm)
    ->Unit(benchmark::kMillisecond);

// What loading the scene is measured against: the same files read whole
// with stdio and nothing done with them, the allocator warm as in the _Warm
// loads.
void ReadLargeSceneFilesAlone(benchmark::State &state)
{
    const LargeScene &scene = BuildLargeScene();
    SceneData data(DataAccess::PlainFiles, scene.files);
    std::vector<char> bytes;
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        for (const DataFile &file : scene.files) {
            FILE *stream = std::fopen(file.name.c_str(), "rb");
            if (stream == nullptr) {
                state.SkipWithError("scene file missing");
                return;
            }
            bytes.resize(file.data.size());
            benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), stream));
            std::fclose(stream);
        }
    }
    ReportAllocations(state, before);
    state.SetBytesProcessed(state.iterations() * scene.objectBytes);
}
BENCHMARK(ReadLargeSceneFilesAlone)->Unit(benchmark::kMillisecond);

// A nine-channel spline track of keyCount keys, 10 frames apart.
Motion LongTrack(int keyCount)
{
    Motion motion;
    motion.keyCount = keyCount;
    motion.keys.reset(new MotionKey[keyCount]());
    for (int k = 0; k < keyCount; ++k) {
        MotionKey &key = motion.keys[k];
        key.frame = 10 * k;
        for (int c = 0; c < kMotionChannels; ++c)
            key.value[c] = std::sin(static_cast<float>(k * 7 + c));
        key.tension = 0.1f * static_cast<float>(k % 3);
        key.continuity = -0.2f * static_cast<float>(k % 2);
        key.bias = 0.3f * static_cast<float>(k % 4) - 0.4f;
    }
    motion.lastFrame = motion.keys[keyCount - 1].frame;
    motion.endBehavior = kEndBehaviorRepeat;
    return motion;
}

// One evaluation at frames walking the whole track and past its end, so
// the wrap is timed too; 5, 50 and 500 keys show how the key search grows.
void BM_EvaluateMotionSpline(benchmark::State &state)
{
    const int keyCount = static_cast<int>(state.range(0));
    Motion motion = LongTrack(keyCount);
    const float length = 10.0f * static_cast<float>(keyCount) * 2.0f;
    float frame = 0.0f;
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        EvaluateMotion(motion, frame);
        benchmark::DoNotOptimize(motion.current);
        frame += 3.7f;
        if (frame > length)
            frame -= length;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_EvaluateMotionSpline)->ArgName("keys")->Arg(5)->Arg(50)->Arg(500);

Matrix4 NodeMatrix(float angle)
{
    Matrix4 m;
    MatrixLoadScale(m, 1.5f, 1.0f, 0.5f);
    MatrixRotateZ(m, angle);
    MatrixRotateX(m, angle * 0.5f);
    MatrixRotateY(m, angle * 0.25f);
    MatrixTranslate(m, 3.0f, -2.0f, 7.0f);
    return m;
}

void BM_MatrixProduct(benchmark::State &state)
{
    const Matrix4 a = NodeMatrix(0.3f);
    const Matrix4 b = NodeMatrix(1.1f);
    Matrix4 out;
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MatrixProduct(out, a, b));
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_MatrixProduct);

void BM_MatrixInvertAffine(benchmark::State &state)
{
    const Matrix4 source = NodeMatrix(0.7f);
    Matrix4 m;
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        m = source;
        MatrixInvertAffine(m);
        benchmark::DoNotOptimize(m);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_MatrixInvertAffine);

} // namespace
