// Reading the parameters and decoding a 512x512 JPEG through the properties
// record, against TurboJPEG called directly on the same bytes. The record's
// cost over the direct call should stay within 5 %.
#include "AllocationCounter.h"
#include "platform/jpeg/Ijl.h"
#include "support/JpegWriter.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

namespace {

// Built on first call and kept for the program's life, so both benchmarks decode the same bytes
// and neither pays for encoding.
const std::vector<uint8_t> &Picture()
{
    static const std::vector<uint8_t> jpeg = MakeJpeg(512, 512, JpegKind::Baseline, 0, 0, 0, true);
    return jpeg;
}

void JpegThroughRecord(benchmark::State &state)
{
    // The copy is made before the allocation count is read, so it is not counted.
    std::vector<uint8_t> jpeg = Picture();
    std::vector<uint8_t> dib(512 * 512 * 3);
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        // Each iteration initialises a fresh record and frees it at the end, so its setup and
        // teardown are part of the measured cost.
        JPEG_CORE_PROPERTIES p;
        ijlInit(&p);
        p.JPGBytes = jpeg.data();
        p.JPGSizeBytes = static_cast<DWORD>(jpeg.size());
        // This first read fills JPGWidth and JPGHeight, which the DIB fields below copy; it must
        // come before the whole-image read.
        ijlRead(&p, IJL_JBUFF_READPARAMS);
        p.DIBBytes = dib.data();
        p.DIBWidth = static_cast<int>(p.JPGWidth);
        p.DIBHeight = static_cast<int>(p.JPGHeight);
        // No padding: 512 pixels × 3 bytes gives 1,536-byte rows, which fill the buffer exactly
        // for this 512x512 picture.
        p.DIBPadBytes = 0;
        p.DIBChannels = 3;
        p.DIBColor = IJL_BGR;
        if (ijlRead(&p, IJL_JBUFF_READWHOLEIMAGE) != IJL_OK)
            state.SkipWithError("decode failed");
        ijlFree(&p);
        benchmark::DoNotOptimize(dib.data());
    }
    ReportAllocations(state, before);
}
BENCHMARK(JpegThroughRecord)->Unit(benchmark::kMicrosecond);

void JpegTurboJpegDirect(benchmark::State &state)
{
    std::vector<uint8_t> jpeg = Picture();
    std::vector<uint8_t> dib(512 * 512 * 3);
    tjhandle decoder = tjInitDecompress();
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        // The header is read on every iteration, as the record side reads its parameters.
        tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace);
        // A pitch of 0 means rows of width × 3 bytes with no padding, the same layout as the
        // record side.
        if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), dib.data(), width, 0, height, TJPF_BGR, 0) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(dib.data());
    }
    ReportAllocations(state, before);
    tjDestroy(decoder);
}
BENCHMARK(JpegTurboJpegDirect)->Unit(benchmark::kMicrosecond);

} // namespace
