// The file access layer's speed: opening a compressed member in cached mode
// against zlib's own uncompress of the same bytes, and line reading in each
// access mode. Every benchmark also counts the allocations in its timed loop.
#include "AllocationCounter.h"
#include "interface/Engine.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both the exact length of the generated scene text and the size of every destination buffer, so
// zlib's output limit and the bytes-processed counts use it too.
constexpr size_t kMemberSize = 400 * 1024;

// A LightWave scene's worth of text: keyword lines and key frames, CR LF.
std::string SceneText(size_t length)
{
    // A fixed seed gives the same text, and so the same compressed bytes, on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-500.0, 500.0);
    std::string text = "LWSC\r\n1\r\n\r\nFirstFrame 1\r\nLastFrame 900\r\nFramesPerSecond 30\r\n";
    char line[96];
    // Whole object blocks are appended until the text reaches or passes the wanted length; the
    // excess is cut off below.
    for (int object = 1; text.size() < length; ++object) {
        std::snprintf(line, sizeof line, "LoadObject Objects\\part%03d.lwo\r\n", object);
        text += line;
        text += "ObjectMotion (unnamed)\r\n  9\r\n  12\r\n";
        for (int key = 0; key < 12; ++key) {
            // snprintf truncates a longer line to the buffer's 95 characters instead of
            // overflowing it.
            std::snprintf(line, sizeof line, "  %.6f %.6f %.6f %.4f %.4f %.4f 1 1 1\r\n",
                          value(random), value(random), value(random), value(random) / 10,
                          value(random) / 10, value(random) / 10);
            text += line;
            std::snprintf(line, sizeof line, "  %d 0 0.0 0.0 0.0\r\n", key * 75);
            text += line;
        }
        text += "EndBehavior 1\r\nShadowOptions 7\r\n\r\n";
    }
    // Dropping to length - 2 and adding CR LF leaves exactly `length` bytes that still end with a
    // line end; for 409,600 the cut keeps 409,598 bytes and the CR LF brings it back to 409,600.
    text.resize(length - 2);
    text += "\r\n";
    return text;
}

void PutU32(std::string &out, uint32_t value)
{
    // Low byte first: 2 is written as the bytes 02 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out += char(value >> shift);
}

// One directory entry: name, storage, sizes, offset.
void PutEntry(std::string &out, const char *name, bool compressed, uint32_t size,
              uint32_t stored, uint32_t offset)
{
    // An entry is 64 bytes: four flag bytes, the third being 1 for a compressed member, a 44-byte
    // name, then size, stored size, offset and a zero word.
    out += '\0';
    out += '\0';
    out += char(compressed ? 1 : 0);
    out += '\0';
    // The array starts zeroed and at most 43 characters are copied, so the name always ends with a
    // zero and the rest of the field is zero padding.
    char field[44] = {};
    std::strncpy(field, name, sizeof field - 1);
    out.append(field, sizeof field);
    PutU32(out, size);
    PutU32(out, stored);
    PutU32(out, offset);
    PutU32(out, 0);
}

// The engine with an archive holding the scene text twice, compressed
// ("scene.lws") and stored ("plain.lws"), and the same text as a plain file.
struct BenchDisk {
    std::string text;
    std::vector<uint8_t> packed;
    std::string archivePath;
    std::string plainPath;
    ConfigureVLDX7 config{};

    BenchDisk() : text(SceneText(kMemberSize))
    {
        // compressBound is the worst-case output size; the vector is shrunk afterwards to the
        // length compress reports.
        uLongf packedLength = compressBound(uLong(text.size()));
        packed.resize(packedLength);
        compress(packed.data(), &packedLength, reinterpret_cast<const Bytef *>(text.data()),
                 uLong(text.size()));
        packed.resize(packedLength);

        // The header is "VLDX" plus one word holding the byte count of both members. That puts the
        // compressed member at offset 8 and the stored text right after it, followed by the entry
        // count and the two entries.
        std::string archive = "VLDX";
        PutU32(archive, uint32_t(packed.size() + text.size()));
        archive.append(reinterpret_cast<const char *>(packed.data()), packed.size());
        archive += text;
        PutU32(archive, 2);
        PutEntry(archive, "scene.lws", true, uint32_t(text.size()), uint32_t(packed.size()), 8);
        PutEntry(archive, "plain.lws", false, uint32_t(text.size()), uint32_t(text.size()),
                 uint32_t(8 + packed.size()));

        const std::string folder = TemporaryFolder();
        archivePath = folder + "/bench.vdk";
        plainPath = folder + "/plain.lws";
        Save(archivePath, archive);
        Save(plainPath, text);

        // The engine is started in cached mode. If the archive does not open, the process exits,
        // because every benchmark here reads through it.
        config.Size = sizeof config;
        config.ArchiveFileName = archivePath.data();
        config.ApplicationName = const_cast<char *>("vdisk_bench");
        config.FileAccessMode = ArchiveCached;
        StartFileAccess(config.FileAccessMode);
        if (!OpenVirtualDisk(config.ArchiveFileName)) {
            std::fputs("vdisk_bench: cannot open the benchmark archive\n", stderr);
            std::exit(1);
        }
    }

    ~BenchDisk()
    {
        CloseVirtualDisk();
        std::remove(archivePath.c_str());
        std::remove(plainPath.c_str());
        // The folder is removed after its two files; cutting the archive path at its last '/'
        // gives the folder that mkdtemp made.
        rmdir(archivePath.substr(0, archivePath.rfind('/')).c_str());
    }

    static std::string TemporaryFolder()
    {
        // mkdtemp replaces the XXXXXX in place, so on success `pattern` is the created folder's
        // path.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veltra-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("vdisk_bench: mkdtemp");
            std::exit(1);
        }
        return pattern;
    }

    static void Save(const std::string &path, const std::string &bytes)
    {
        FILE *file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            std::fclose(file) != 0) {
            std::perror("vdisk_bench: cannot write a benchmark file");
            std::exit(1);
        }
    }
};

BenchDisk &Disk()
{
    // Built by the first benchmark that asks for it and destroyed at process exit, so the archive
    // exists only once and is removed at the end.
    static BenchDisk disk;
    return disk;
}

// Opens the compressed member, reads it whole and closes it.
void OpenAndReadCached(uint8_t *destination)
{
    // Set on every call because BM_DiskGetsLines changes this global mode for its own runs.
    TheFileAccess.Mode = ArchiveCached;
    DiskFile file{};
    // Reads the member's whole uncompressed size, so `destination` must hold at least kMemberSize
    // bytes. A read that returns 0 is treated as failure.
    if (!DiskOpen("scene.lws", "rt", file) || DiskRead(destination, 1, file.size, file) == 0) {
        std::fputs("vdisk_bench: cannot read the compressed member\n", stderr);
        std::exit(1);
    }
    DiskClose(file);
}

void UncompressWithZlib(const BenchDisk &disk, uint8_t *destination)
{
    // On entry this is the buffer's capacity; uncompress replaces it with the number of bytes it
    // wrote.
    uLongf length = kMemberSize;
    if (uncompress(destination, &length, disk.packed.data(), uLong(disk.packed.size())) != Z_OK) {
        std::fputs("vdisk_bench: zlib cannot uncompress the member\n", stderr);
        std::exit(1);
    }
}

template <typename Work> double Seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cached open's time over zlib's, from medians of interleaved runs.
double CachedOverZlib(BenchDisk &disk, uint8_t *destination)
{
    // An odd count, so index kRounds / 2 (20 of 41) is the exact median. Each round times both in
    // turn so that drift in the machine hits both series alike.
    constexpr int kRounds = 41;
    std::vector<double> cached, zlib;
    for (int round = 0; round < kRounds; ++round) {
        cached.push_back(Seconds([&] { OpenAndReadCached(destination); }));
        zlib.push_back(Seconds([&] { UncompressWithZlib(disk, destination); }));
    }
    std::nth_element(cached.begin(), cached.begin() + kRounds / 2, cached.end());
    std::nth_element(zlib.begin(), zlib.begin() + kRounds / 2, zlib.end());
    // Above 1 means the cached open is slower than zlib alone; for example, 1.2 means 20% slower.
    return cached[kRounds / 2] / zlib[kRounds / 2];
}

void BM_CachedOpenCompressed400K(benchmark::State &state)
{
    BenchDisk &disk = Disk();
    std::vector<uint8_t> destination(kMemberSize);
    // The ratio is measured before the timed loop and the allocation baseline, so its 82 runs
    // count in neither.
    const double ratio = CachedOverZlib(disk, destination.data());
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        OpenAndReadCached(destination.data());
        benchmark::DoNotOptimize(destination.data());
    }
    ReportAllocations(state, before);
    state.counters["vs_zlib"] = ratio;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemberSize));
}
BENCHMARK(BM_CachedOpenCompressed400K)->Unit(benchmark::kMicrosecond);

void BM_ZlibUncompress400K(benchmark::State &state)
{
    BenchDisk &disk = Disk();
    std::vector<uint8_t> destination(kMemberSize);
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        UncompressWithZlib(disk, destination.data());
        benchmark::DoNotOptimize(destination.data());
    }
    ReportAllocations(state, before);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemberSize));
}
BENCHMARK(BM_ZlibUncompress400K)->Unit(benchmark::kMicrosecond);

// Reads every line of the 400 KiB scene text; the argument is the access mode.
void BM_DiskGetsLines(benchmark::State &state)
{
    BenchDisk &disk = Disk();
    const int32_t mode = int32_t(state.range(0));
    TheFileAccess.Mode = mode;
    DiskFile file{};
    // Plain-files mode opens the file on disk by its path; the archive modes open the stored
    // member by name.
    const char *name = mode == PlainFiles ? disk.plainPath.c_str() : "plain.lws";
    if (!DiskOpen(name, "rt", file)) {
        state.SkipWithError("cannot open the scene text");
        return;
    }
    // One byte larger than the 80 passed to DiskGets.
    char line[81];
    // A first pass outside the count: a plain stream gets its buffer at its
    // first read.
    while (DiskGets(line, 80, file) != nullptr)
        benchmark::DoNotOptimize(line);
    int64_t lines = 0;
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        // Rewinds to the start for every iteration. `lines` adds up over all iterations, so the
        // items processed are the lines read in total.
        DiskSeek(file, 0, 0);
        while (DiskGets(line, 80, file) != nullptr)
            ++lines;
        benchmark::DoNotOptimize(line);
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disk.text.size()));
    DiskClose(file);
    // Puts back the cached mode that the other benchmarks expect.
    TheFileAccess.Mode = ArchiveCached;
}
// Each registered argument is one access-mode constant, passed through state.range(0).
BENCHMARK(BM_DiskGetsLines)
    ->ArgName("mode")
    ->Arg(PlainFiles)
    ->Arg(ArchiveDirect)
    ->Arg(ArchiveCached)
    ->Unit(benchmark::kMicrosecond);

} // namespace
