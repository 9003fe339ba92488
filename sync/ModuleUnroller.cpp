// Unrolling a module with libopenmpt. One instance plays the module through
// to its end, rendering small blocks at the engine's mixing rate and noting
// each new order and row: that gives the rows in the order they are heard,
// pattern loops' repeats included. A second instance gives each row's
// start: libopenmpt's own time of the order and row at the same mixing rate
// (openmpt_module_set_position_order_row), which is where its playback at
// that rate changes rows. That time names the first pass of a row, so a
// row a pattern loop plays again takes the middle of the block in which
// the playing instance reached it.
#include "sync/ModuleUnroller.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace {

// The engine's mixing rate: rows change at these sample boundaries.
constexpr int32_t kMixingRate = 44100;
// One millisecond per block: shorter than any row (a tick lasts at least
// 2.5 ms at the fastest tempo a tracker allows), so no row is missed.
constexpr size_t kBlockFrames = 44;
// The most rows and seconds a module may play before its first repeat.
constexpr size_t kMostRows = size_t(1) << 20;
constexpr double kMostSeconds = 4.0 * 3600.0;

struct ModuleDeleter {
    void operator()(openmpt_module *module) const { openmpt_module_destroy(module); }
};
using ModuleHandle = std::unique_ptr<openmpt_module, ModuleDeleter>;

ModuleHandle LoadModule(const std::vector<uint8_t> &bytes)
{
    return ModuleHandle(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                           nullptr, openmpt_error_func_ignore, nullptr, nullptr,
                                                           nullptr, nullptr));
}

// A row as the playing instance heard it: between the block's start and end
// in seconds.
struct HeardRow {
    PlayedRow row;
    double blockStart;
    double blockEnd;
};

// Plays the module to its end, noting every change of order or row. The
// block in which the module ends is not looked at: libopenmpt may already
// show where a repeat would go on.
bool HearRows(openmpt_module *module, std::vector<HeardRow> &heard, double &endSeconds, std::string &error)
{
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> passes;
    int16_t block[kBlockFrames];
    for (;;) {
        const double blockStart = openmpt_module_get_position_seconds(module);
        if (openmpt_module_read_mono(module, kMixingRate, kBlockFrames, block) < kBlockFrames)
            break;
        const auto order = uint16_t(openmpt_module_get_current_order(module));
        const auto row = uint16_t(openmpt_module_get_current_row(module));
        if (!heard.empty() && heard.back().row.order == order && heard.back().row.row == row)
            continue;
        const double blockEnd = openmpt_module_get_position_seconds(module);
        uint16_t &pass = passes[{order, row}];
        if (heard.size() == kMostRows || blockEnd > kMostSeconds || pass == kMostPasses) {
            error = "it plays more than " + std::to_string(kMostRows) + " rows, a row more than " +
                    std::to_string(kMostPasses) + " times, or 4 hours before it repeats";
            return false;
        }
        ++pass;
        heard.push_back({{order, row, pass, heard.empty() ? 0.0 : blockStart}, heard.empty() ? 0.0 : blockStart,
                         blockEnd});
    }
    endSeconds = openmpt_module_get_position_seconds(module);
    if (heard.empty()) {
        error = "it plays no row";
        return false;
    }
    return true;
}

// Each row's start: libopenmpt's time of its order and row for a first
// pass, kept inside the block where it was heard so that the times always
// grow; the block's middle for a later pass.
void TimeRows(openmpt_module *module, std::vector<HeardRow> &heard)
{
    int16_t frame[1];
    openmpt_module_read_mono(module, kMixingRate, 1, frame); // its mixer at the engine's rate
    for (size_t i = 1; i < heard.size(); ++i) {
        HeardRow &row = heard[i];
        if (row.row.pass == 1)
            row.row.start = std::clamp(openmpt_module_set_position_order_row(module, row.row.order, row.row.row),
                                       row.blockStart, row.blockEnd);
        else
            row.row.start = (row.blockStart + row.blockEnd) / 2.0;
    }
}

// The rows on the axis. A row heard in the block where the module ended,
// starting there, is not played.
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
    ModuleHandle clock = LoadModule(bytes);
    if (player == nullptr || clock == nullptr) {
        error = name + " is not a module libopenmpt reads";
        return false;
    }
    std::vector<HeardRow> heard;
    double endSeconds = 0.0;
    if (!HearRows(player.get(), heard, endSeconds, error)) {
        error = name + " cannot be unrolled: " + error;
        return false;
    }
    TimeRows(clock.get(), heard);
    module.timeBase = MakeTimeBase(heard, endSeconds);
    if (module.timeBase.RowCount() == 0) {
        error = name + " cannot be unrolled: it plays no row";
        return false;
    }
    module.identity = {MusicKind::Module, name, uint32_t(openmpt_module_get_num_orders(clock.get())), endSeconds};
    return true;
}
