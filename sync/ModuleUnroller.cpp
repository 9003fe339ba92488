// Unrolling a module with libopenmpt, by playing it as the engine does, at
// its mixing rate. A first playing renders small blocks to the end, noting
// each new order and row and the block it appeared in: that gives the rows
// in the order they are heard, pattern loops' repeats included. A second
// playing of a fresh instance renders up to each of those blocks and then
// one frame at a time until the row appears: its start to the frame, where
// libopenmpt's playback changes rows. (libopenmpt's time of an order and row,
// openmpt_module_set_position_order_row, answers for a row's first pass
// only, and differs from playback by up to a few frames.)
#include "sync/ModuleUnroller.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace {

// The engine's mixing rate: rows change at these frame boundaries.
constexpr int32_t kMixingRate = 44100;
// One millisecond per block: shorter than any row (a tick lasts at least
// 2.5 ms at the fastest tempo a tracker allows), so no row is missed.
constexpr size_t kBlockFrames = 44;
// The most frames rendered at once on the way to a block.
constexpr size_t kLargestRead = 4096;
// The most seconds a module may play before its first repeat.
constexpr uint64_t kMostFrames = uint64_t(4 * 3600) * kMixingRate;

struct ModuleDeleter {
    void operator()(openmpt_module *module) const { openmpt_module_destroy(module); }
};
using ModuleHandle = std::unique_ptr<openmpt_module, ModuleDeleter>;

// A module set to play as the unrolling needs: to its end and no further,
// without the interpolation that only shapes the sound.
ModuleHandle LoadModule(const std::vector<uint8_t> &bytes)
{
    ModuleHandle module(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                           nullptr, openmpt_error_func_ignore, nullptr, nullptr,
                                                           nullptr, nullptr));
    if (module != nullptr) {
        openmpt_module_ctl_set_text(module.get(), "play.at_end", "stop");
        openmpt_module_set_render_param(module.get(), OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    }
    return module;
}

// Renders frames (a block at most); the frames rendered.
size_t Render(openmpt_module *module, size_t frames)
{
    int16_t samples[kLargestRead];
    return openmpt_module_read_mono(module, kMixingRate, frames, samples);
}

bool IsAt(openmpt_module *module, const PlayedRow &row)
{
    return openmpt_module_get_current_order(module) == row.order && openmpt_module_get_current_row(module) == row.row;
}

// A row as the first playing heard it: in the block from blockStart frames.
struct HeardRow {
    PlayedRow row;
    uint64_t blockStart;
};

// Plays the module to its end, noting every change of order or row and
// where the module ended. The block in which it ends is not looked at:
// libopenmpt may already show where a repeat would go on.
bool HearRows(openmpt_module *module, std::vector<HeardRow> &heard, uint64_t &endFrames, std::string &error)
{
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> passes;
    uint64_t frames = 0;
    size_t rendered = 0;
    while ((rendered = Render(module, kBlockFrames)) == kBlockFrames) {
        const auto order = uint16_t(openmpt_module_get_current_order(module));
        const auto row = uint16_t(openmpt_module_get_current_row(module));
        if (heard.empty() || !IsAt(module, heard.back().row)) {
            uint16_t &pass = passes[{order, row}];
            if (heard.size() == kMostPlayedRows || frames > kMostFrames || pass == kMostPasses) {
                error = "it plays more than " + std::to_string(kMostPlayedRows) + " rows, a row more than " +
                        std::to_string(kMostPasses) + " times, or 4 hours before it repeats";
                return false;
            }
            heard.push_back({{order, row, ++pass, 0.0}, frames});
        }
        frames += kBlockFrames;
    }
    endFrames = frames + rendered;
    if (heard.empty()) {
        error = "it plays no row";
        return false;
    }
    return true;
}

// Each row's start, to the frame: a second playing renders up to the block
// the row was heard in, then frame by frame until it is there. The first
// row starts at 0.
void TimeRows(openmpt_module *module, std::vector<HeardRow> &heard)
{
    uint64_t frames = 0;
    for (size_t i = 1; i < heard.size(); ++i) {
        HeardRow &row = heard[i];
        while (frames < row.blockStart)
            frames += Render(module, size_t(std::min<uint64_t>(kLargestRead, row.blockStart - frames)));
        const uint64_t blockEnd = row.blockStart + kBlockFrames;
        while (frames < blockEnd && !IsAt(module, row.row) && Render(module, 1) == 1)
            ++frames;
        // The frame just rendered is the row's first.
        row.row.start = double(frames - 1) / kMixingRate;
    }
}

// The rows on the axis, starting at 0; a row heard in the block where the
// module ended, starting there, is not played.
TimeBase MakeTimeBase(const std::vector<HeardRow> &heard, double endSeconds)
{
    std::vector<PlayedRow> rows;
    rows.reserve(heard.size());
    for (const HeardRow &row : heard)
        if (row.row.start < endSeconds)
            rows.push_back(row.row);
    return TimeBase::ForModule(std::move(rows), endSeconds);
}

} // namespace

bool UnrollModule(const std::vector<uint8_t> &bytes, const std::string &name, UnrolledModule &module,
                  std::string &error)
{
    ModuleHandle player = LoadModule(bytes);
    ModuleHandle timer = LoadModule(bytes);
    if (player == nullptr || timer == nullptr) {
        error = name + " is not a module libopenmpt reads";
        return false;
    }
    std::vector<HeardRow> heard;
    uint64_t endFrames = 0;
    if (!HearRows(player.get(), heard, endFrames, error)) {
        error = name + " cannot be unrolled: " + error;
        return false;
    }
    TimeRows(timer.get(), heard);
    const double endSeconds = double(endFrames) / kMixingRate;
    module.timeBase = MakeTimeBase(heard, endSeconds);
    if (module.timeBase.RowCount() == 0) {
        error = name + " cannot be unrolled: it plays no row";
        return false;
    }
    module.identity = {MusicKind::Module, name, uint32_t(openmpt_module_get_num_orders(timer.get())), endSeconds};
    return true;
}
