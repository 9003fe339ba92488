// Unrolling modules: small modules made for each effect that changes what
// is played or how long a row lasts, checked against the rows expected and
// against libopenmpt's own playback position at every point of the song.
#include "SyncTestSupport.h"

#include "support/ModuleWriter.h"

#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

constexpr double kRow = 0.12; // speed 6, tempo 125

struct Run {
    uint16_t order, first, last, pass;
};

std::vector<RowPosition> Rows(std::initializer_list<Run> runs)
{
    std::vector<RowPosition> rows;
    for (const Run &run : runs)
        for (uint32_t row = run.first; row <= run.last; ++row)
            rows.push_back({run.order, row, run.pass});
    return rows;
}

std::vector<RowPosition> PlayedPositions(const TimeBase &timeBase)
{
    std::vector<RowPosition> rows;
    for (int32_t i = 0; i < timeBase.RowCount(); ++i)
        rows.push_back(timeBase.PositionOf(i));
    return rows;
}

// Plays the module with libopenmpt at the engine's rate in blocks of an odd
// size and checks, after each block, that the time base puts the time at
// the order and row libopenmpt plays. Rows start on a frame; a time within a
// microsecond of a row's start is left out, as libopenmpt sums its time
// block by block and rounds it differently.
void ExpectPlaybackAgrees(const std::vector<uint8_t> &bytes, const TimeBase &timeBase)
{
    openmpt_module *module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore, nullptr, nullptr,
                                                                nullptr, nullptr);
    ASSERT_NE(module, nullptr);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    std::vector<int16_t> block(2 * 997);
    int checked = 0;
    while (openmpt_module_read_interleaved_stereo(module, 44100, 997, block.data()) == 997) {
        const double seconds = openmpt_module_get_position_seconds(module);
        const int32_t index = std::min(int32_t(timeBase.PlayedRowAt(seconds)), timeBase.RowCount() - 1);
        const double start = timeBase.StartOf(index);
        if (seconds - start < 1e-6 || start + timeBase.LengthOf(index) - seconds < 1e-6)
            continue;
        const RowPosition position = timeBase.PositionOf(index);
        ASSERT_EQ(position.order, uint32_t(openmpt_module_get_current_order(module))) << "at " << seconds << " s";
        ASSERT_EQ(position.row, uint32_t(openmpt_module_get_current_row(module))) << "at " << seconds << " s";
        ++checked;
    }
    EXPECT_NEAR(openmpt_module_get_position_seconds(module), timeBase.EndSeconds(), 0.03);
    EXPECT_GT(checked, timeBase.RowCount() / 2);
    openmpt_module_destroy(module);
}

struct EffectCase {
    const char *what;
    std::vector<int> orderList;
    std::vector<ModuleEffect> effects;
    std::vector<RowPosition> rows;
};

std::vector<EffectCase> EffectCases()
{
    return {
        // libopenmpt reads a module without a tempo command as NoiseTracker's,
        // whose breaks go to row 0; the tempo 125 (the default) at 0:0 makes
        // it ProTracker's.
        {"pattern break to row 8 of the next order", {0, 1, 2}, {{0, 0, 1, 0xF, 125}, {0, 15, 0, 0xD, 0x08}},
         Rows({{0, 0, 15, 1}, {1, 8, 63, 1}, {2, 0, 63, 1}})},
        {"position jump over order 2", {0, 1, 2, 3}, {{1, 31, 2, 0xB, 3}},
         Rows({{0, 0, 63, 1}, {1, 0, 31, 1}, {3, 0, 63, 1}})},
        {"pattern loop of rows 4 to 7, three times", {0, 1}, {{0, 4, 1, 0xE, 0x60}, {0, 7, 1, 0xE, 0x62}},
         Rows({{0, 0, 7, 1}, {0, 4, 7, 2}, {0, 4, 7, 3}, {0, 8, 63, 1}, {1, 0, 63, 1}})},
        {"a pattern used at two orders", {0, 1, 0}, {}, Rows({{0, 0, 63, 1}, {1, 0, 63, 1}, {2, 0, 63, 1}})},
    };
}

} // namespace

TEST(SyncUnroll, EachEffectPlaysTheRowsLibopenmptPlays)
{
    for (const EffectCase &c : EffectCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = MakeTestModule(c.orderList, c.effects);
        const UnrolledModule module = Unrolled(bytes);
        EXPECT_EQ(PlayedPositions(module.timeBase), c.rows);
        EXPECT_EQ(module.identity.orderCount, c.orderList.size());
        EXPECT_NEAR(module.identity.seconds, double(c.rows.size()) * kRow, 1e-4);
        for (int32_t i = 0; i < module.timeBase.RowCount(); ++i)
            ASSERT_NEAR(module.timeBase.StartOf(i), i * kRow, 1e-4) << "played row " << i;
        ExpectPlaybackAgrees(bytes, module.timeBase);
    }
}

TEST(SyncUnroll, SpeedAndTempoChangesGiveRowsTheirOwnLengths)
{
    // Speed 3 from 0:16: rows of 0.06 s. Tempo 80 at 1:0: as in ProTracker it
    // takes over after the row's first tick, then rows are 3 ticks of 2.5 / 80 s.
    const std::vector<uint8_t> bytes = MakeTestModule({0, 1}, {{0, 16, 3, 0xF, 3}, {1, 0, 3, 0xF, 80}});
    const UnrolledModule module = Unrolled(bytes);
    const TimeBase &rows = module.timeBase;
    ASSERT_EQ(rows.RowCount(), 128);
    const double tick80 = 2.5 / 80;
    EXPECT_NEAR(rows.StartOf(16), 16 * kRow, 1e-4);
    EXPECT_NEAR(rows.StartOf(17), 16 * kRow + 0.06, 1e-4);
    EXPECT_NEAR(rows.StartOf(64), 16 * kRow + 48 * 0.06, 1e-4);
    EXPECT_NEAR(rows.LengthOf(64), 0.02 + 2 * tick80, 1e-4);
    EXPECT_NEAR(rows.LengthOf(100), 3 * tick80, 1e-4);
    EXPECT_NEAR(rows.EndSeconds(), 16 * kRow + 48 * 0.06 + 0.02 + 2 * tick80 + 63 * 3 * tick80, 1e-3);
    ExpectPlaybackAgrees(bytes, rows);
}

TEST(SyncUnroll, WhatIsNoModuleIsRefusedWithItsName)
{
    UnrolledModule module;
    std::string error;
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'};
    EXPECT_FALSE(UnrollModule(text, "notes.txt", module, error));
    EXPECT_EQ(error, "notes.txt is not a module libopenmpt reads");
    EXPECT_FALSE(UnrollModule({}, "empty.mod", module, error));
}

TEST(SyncUnroll, AnImpulseTrackerModuleFollowsPlaybackAtTheEnginesRate)
{
    const std::string path = std::string(VELTRA_SAMPLES_DIR) + "/music/pingus-1.it";
    std::ifstream file(path, std::ios::binary);
    if (!file)
        GTEST_SKIP() << path << " is not there";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    const UnrolledModule module = Unrolled(bytes, "pingus-1.it");
    EXPECT_EQ(module.timeBase.RowCount(), 384);
    ExpectPlaybackAgrees(bytes, module.timeBase);
}
