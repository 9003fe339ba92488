// The sync library's cost per frame: 1,000 tracks of 40 keys each (every key
// type in turn) on a module of 24 orders of 64 rows, evaluated at a position
// that moves on by a 60 Hz frame's share of a row every iteration; once on
// the tracks themselves and once through the host's calls of VeltraSync.h
// (the position set, then each track's value read by its handle).
#include "AllocationCounter.h"

#include "sync/SyncFile.h"

#include <VeltraSync.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr int kTracks = 1000;
constexpr int kKeysPerTrack = 40;
constexpr uint16_t kOrders = 24;
constexpr uint16_t kRowsPerOrder = 64;
constexpr double kRowSeconds = 0.12;
// A 60 Hz frame moves the music on by this many rows.
constexpr double kRowsPerFrame = 1.0 / 60.0 / kRowSeconds;

SyncDocument MakeDocument()
{
    SyncDocument document;
    std::vector<PlayedRow> rows;
    for (uint16_t order = 0; order < kOrders; ++order)
        for (uint16_t row = 0; row < kRowsPerOrder; ++row)
            rows.push_back({order, row, 1, double(rows.size()) * kRowSeconds});
    const double end = double(rows.size()) * kRowSeconds;
    document.music = {MusicKind::Module, "bench.mod", kOrders, end};
    document.timeBase = TimeBase::ForModule(std::move(rows), end);
    const KeyType types[] = {KeyType::Step, KeyType::Linear, KeyType::Smooth, KeyType::Ramp, KeyType::Tcb};
    for (int t = 0; t < kTracks; ++t) {
        Track &track = document.tracks.At(document.tracks.FindOrAdd("group" + std::to_string(t / 50) + ":track" +
                                                                        std::to_string(t),
                                                                    document.timeBase));
        for (int k = 0; k < kKeysPerTrack; ++k) {
            const int playedRow = (k * kOrders * kRowsPerOrder) / kKeysPerTrack + t % 7;
            track.SetKey({{uint32_t(playedRow / kRowsPerOrder), uint32_t(playedRow % kRowsPerOrder), 1},
                          float((k * 37 + t) % 101) * 0.1f, types[(k + t) % 5], 0.25f, -0.25f, 0.5f});
        }
    }
    document.tracks.PlaceAll(document.timeBase);
    return document;
}

const SyncDocument &Document()
{
    static const SyncDocument document = MakeDocument();
    return document;
}

// The next frame's position, from the start again after the last row.
double NextRow(double playedRow)
{
    playedRow += kRowsPerFrame;
    return playedRow < kOrders * kRowsPerOrder ? playedRow : 0.0;
}

void SyncThousandTracksPerFrame(benchmark::State &state)
{
    const TrackStore &tracks = Document().tracks;
    double playedRow = 0.0;
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        float sum = 0.0f;
        for (uint32_t id = 0; id < tracks.Count(); ++id)
            sum += tracks.At(id).ValueAt(playedRow);
        benchmark::DoNotOptimize(sum);
        playedRow = NextRow(playedRow);
    }
    ReportAllocations(state, before);
}
BENCHMARK(SyncThousandTracksPerFrame)->Unit(benchmark::kMicrosecond);

void SyncThousandTracksPerFrameThroughTheHostCalls(benchmark::State &state)
{
    char path[] = "/tmp/veltra-sync-bench-XXXXXX";
    const int descriptor = mkstemp(path);
    const std::string text = FormatSyncText(Document());
    if (descriptor < 0 || write(descriptor, text.data(), text.size()) != ssize_t(text.size())) {
        state.SkipWithError("cannot write the sync file");
        return;
    }
    close(descriptor);
    VeltraSyncSettings settings{};
    settings.Size = sizeof settings;
    settings.FileName = path;
    settings.Mode = VELTRA_SYNC_PLAY;
    settings.Quiet = 1;
    VeltraSyncHost *host = nullptr;
    const int status = VeltraSyncOpen(&settings, &host, nullptr, 0);
    unlink(path);
    if (status != VELTRA_SYNC_OK) {
        state.SkipWithError("the sync file does not open");
        return;
    }
    std::vector<VeltraSyncTrack> handles;
    for (uint32_t id = 0; id < Document().tracks.Count(); ++id)
        handles.push_back(VeltraSyncGetTrack(host, Document().tracks.At(id).Name().c_str()));
    double playedRow = 0.0;
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        const auto row = unsigned(playedRow);
        VeltraSyncSetModuleRow(host, row / kRowsPerOrder, row % kRowsPerOrder, playedRow - row);
        float sum = 0.0f;
        for (VeltraSyncTrack handle : handles)
            sum += VeltraSyncValue(host, handle);
        benchmark::DoNotOptimize(sum);
        playedRow = NextRow(playedRow);
    }
    ReportAllocations(state, before);
    VeltraSyncClose(host);
}
BENCHMARK(SyncThousandTracksPerFrameThroughTheHostCalls)->Unit(benchmark::kMicrosecond);

} // namespace
