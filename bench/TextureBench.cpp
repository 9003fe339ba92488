// Loading a 256x256 JPEG texture from a cached archive on the headless OpenGL
// device: the image loader alone (archive member, decoding, conversion into
// the scratch surface) and the whole texture load (with D3DX's texture and its
// mipmaps). Both count the heap allocations of their timed loop and the heap
// bytes each load keeps.
#include "AllocationCounter.h"
#include "support/HeadlessDevice.h"
#include "support/JpegWriter.h"
#include "support/TextureEngine.h"
#include "texture/TextureImage.h"
#include "texture/TextureManager.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr int kMembers = 250; // one table's worth of textures, with room to spare

size_t HeapBytesInUse()
{
    return mallinfo2().uordblks;
}

const std::vector<uint8_t> &Picture()
{
    static const std::vector<uint8_t> jpeg = MakeJpeg(kSide, kSide, JpegKind::Baseline, 40, 90, 160, true);
    return jpeg;
}

std::string MemberName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "t%03d.jpg", i);
    return name;
}

std::vector<DataFile> Members()
{
    std::vector<DataFile> files;
    for (int i = 0; i < kMembers; ++i)
        files.push_back({MemberName(i), Picture()});
    return files;
}

void ReportCounts(benchmark::State &state, uint64_t allocations, int64_t keptBytes, int64_t loads)
{
    double count = static_cast<double>(loads > 0 ? loads : 1);
    state.counters["allocs_per_load"] = HeapAllocationsCounted() ? static_cast<double>(allocations) / count : -1;
    state.counters["kept_bytes_per_load"] = static_cast<double>(keptBytes) / count;
}

void TextureImageFromCachedArchive(benchmark::State &state)
{
    HeadlessDevice gpu(8, 8);
    TextureEngine engine(gpu.directDraw, gpu.device, DataAccess::ArchiveCached, {{"image.jpg", Picture()}});
    uint32_t width = 0, height = 0;
    ReadTextureImage("image.jpg", width, height); // the stream's buffer, once
    uint64_t allocations = HeapAllocations();
    size_t heap = HeapBytesInUse();
    for (auto _ : state) {
        if (ReadTextureImage("image.jpg", width, height) == nullptr)
            state.SkipWithError("the image did not load");
    }
    ReportCounts(state, HeapAllocations() - allocations, static_cast<int64_t>(HeapBytesInUse() - heap), state.iterations());
}
BENCHMARK(TextureImageFromCachedArchive)->Unit(benchmark::kMicrosecond);

void TextureLoadFromCachedArchive(benchmark::State &state)
{
    HeadlessDevice gpu(8, 8);
    TextureEngine engine(gpu.directDraw, gpu.device, DataAccess::ArchiveCached, Members());
    std::vector<std::string> names;
    for (int i = 0; i < kMembers; ++i)
        names.push_back(MemberName(i));
    uint64_t allocations = 0;
    int64_t keptBytes = 0;
    int next = 0;
    size_t heap = HeapBytesInUse();
    for (auto _ : state) {
        uint64_t before = HeapAllocations();
        benchmark::DoNotOptimize(LoadTexture(names[next].c_str()));
        allocations += HeapAllocations() - before;
        if (++next == kMembers) { // the table is full: start it again, untimed
            state.PauseTiming();
            keptBytes += static_cast<int64_t>(HeapBytesInUse() - heap);
            ResetTextures();
            heap = HeapBytesInUse();
            next = 0;
            state.ResumeTiming();
        }
    }
    keptBytes += static_cast<int64_t>(HeapBytesInUse() - heap);
    ReportCounts(state, allocations, keptBytes, state.iterations());
}
BENCHMARK(TextureLoadFromCachedArchive)->Unit(benchmark::kMicrosecond);

} // namespace
