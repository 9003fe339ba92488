// The played-row axis: labels read and written, times and played rows, and
// which pass of a pattern loop a module's position is.
#include "SyncTestSupport.h"

namespace {

// Order 0 rows 0-3, then rows 2-3 again (a pattern loop), then order 1 rows
// 0-1: 8 played rows of 0.5 s.
TimeBase LoopingModule()
{
    // Each entry is order, row, pass and start in seconds. Rows 2 and 3 are played again with pass
    // 2 as played rows 4 and 5, so the same order and row can map to two played indices.
    std::vector<PlayedRow> rows = {{0, 0, 1, 0.0}, {0, 1, 1, 0.5}, {0, 2, 1, 1.0}, {0, 3, 1, 1.5},
                                   {0, 2, 2, 2.0}, {0, 3, 2, 2.5}, {1, 0, 1, 3.0}, {1, 1, 1, 3.5}};
    // The end, 4.0 s, is where played row 7 (from 3.5 s, 0.5 s long) stops, which LengthOf(7)
    // later confirms.
    return TimeBase::ForModule(std::move(rows), 4.0);
}

// The position is compared only when read is Read; the other cases leave it unchecked.
struct LabelCase {
    const char *text;
    TimeBase::LabelRead read;
    RowPosition position;
};

} // namespace

TEST(SyncTimeBase, ModuleLabelsReadAndWriteBack)
{
    const TimeBase module = LoopingModule();
    // Module labels are order:row with an optional ~pass. The highest accepted values are order
    // 65535, row 1023 and pass 255, and pass 0 is out of range. An order of 1234567890 is expected
    // to be Malformed, not OutOfRange.
    const LabelCase cases[] = {
        {"0:0", TimeBase::LabelRead::Read, {0, 0, 1}},
        {"12:63", TimeBase::LabelRead::Read, {12, 63, 1}},
        {"3:16~2", TimeBase::LabelRead::Read, {3, 16, 2}},
        {"65535:1023~255", TimeBase::LabelRead::Read, {65535, 1023, 255}},
        {"65536:0", TimeBase::LabelRead::OutOfRange, {}},
        {"0:1024", TimeBase::LabelRead::OutOfRange, {}},
        {"0:0~256", TimeBase::LabelRead::OutOfRange, {}},
        {"0:0~0", TimeBase::LabelRead::OutOfRange, {}},
        {"1234567890:0", TimeBase::LabelRead::Malformed, {}},
        {"3", TimeBase::LabelRead::Malformed, {}},
        {"3:", TimeBase::LabelRead::Malformed, {}},
        {"-1:0", TimeBase::LabelRead::Malformed, {}},
        {"3:16~", TimeBase::LabelRead::Malformed, {}},
        {"3:16 ", TimeBase::LabelRead::Malformed, {}},
        {"1:2:3", TimeBase::LabelRead::Malformed, {}},
    };
    for (const LabelCase &c : cases) {
        RowPosition position;
        EXPECT_EQ(module.ParseLabel(c.text, position), c.read) << c.text;
        if (c.read == TimeBase::LabelRead::Read) {
            EXPECT_EQ(position, c.position) << c.text;
            // The round trip requires Label to give back the text exactly, so "0:0", read as pass
            // 1, must be written without a ~1.
            EXPECT_EQ(module.Label(position), c.text);
        }
    }
}

TEST(SyncTimeBase, GridLabelsAreBarBeatAndRowWithinTheGrid)
{
    // At 4 rows a beat and 3 beats a bar, a bar is 12 rows, so beats run 0 to 2 and rows 0 to 3.
    const TimeBase grid = TimeBase::ForGrid(BeatGrid{140.0, 4, 3, 0.5}); // 12 rows a bar
    // "2:1:3" is bar 2, beat 1, row 3, which is played row 2 * 12 + 1 * 4 + 3 = 31. Grid labels
    // take no pass, so "~2" makes the text Malformed.
    const LabelCase cases[] = {
        {"0:0:0", TimeBase::LabelRead::Read, {0, 0, 1}},
        {"2:1:3", TimeBase::LabelRead::Read, {0, 2 * 12 + 1 * 4 + 3, 1}},
        {"0:3:0", TimeBase::LabelRead::OutOfRange, {}},
        {"0:0:4", TimeBase::LabelRead::OutOfRange, {}},
        {"1398102:0:0", TimeBase::LabelRead::OutOfRange, {}},
        {"2:1", TimeBase::LabelRead::Malformed, {}},
        {"2:1:3~2", TimeBase::LabelRead::Malformed, {}},
    };
    for (const LabelCase &c : cases) {
        RowPosition position;
        EXPECT_EQ(grid.ParseLabel(c.text, position), c.read) << c.text;
        if (c.read == TimeBase::LabelRead::Read) {
            EXPECT_EQ(position, c.position) << c.text;
            EXPECT_EQ(grid.Label(position), c.text);
        }
    }
}

TEST(SyncTimeBase, SecondsAndPlayedRowsConvertBothWays)
{
    const TimeBase module = LoopingModule();
    // A time before the start gives row 0. 1.25 s is halfway through row 2 (from 1.0 s, 0.5 s
    // long), giving 2.5.
    EXPECT_EQ(module.PlayedRowAt(-1.0), 0.0);
    EXPECT_EQ(module.PlayedRowAt(1.25), 2.5);
    EXPECT_EQ(module.PlayedRowAt(3.75), 7.5);
    EXPECT_EQ(module.PlayedRowAt(9.0), 8.0) << "after the end: the last row's end";
    // SecondsAt reverses PlayedRowAt: 2.5 is the start of row 2 (1.0 s) plus half of its 0.5 s,
    // which is 1.25.
    EXPECT_EQ(module.SecondsAt(2.5), 1.25);
    EXPECT_EQ(module.SecondsAt(8.0), 4.0);
    EXPECT_EQ(module.LengthOf(7), 0.5);

    // At 120 beats a minute and 4 rows a beat, a row is 60 / 120 / 4 = 0.125 s. So 0.3125 s is
    // (0.3125 - 0.25) / 0.125 = 0.5, and StartOf(3) = 0.25 + 3 * 0.125 = 0.625. Unlike the module,
    // the grid has no end: 10.25 s gives 80.
    const TimeBase grid = TimeBase::ForGrid(BeatGrid{120.0, 4, 4, 0.25}); // rows of 0.125 s from 0.25 s
    EXPECT_EQ(grid.PlayedRowAt(0.0), 0.0);
    EXPECT_EQ(grid.PlayedRowAt(0.3125), 0.5);
    EXPECT_EQ(grid.PlayedRowAt(10.25), 80.0);
    EXPECT_EQ(grid.SecondsAt(80.0), 10.25);
    EXPECT_EQ(grid.StartOf(3), 0.625);
}

TEST(SyncTimeBase, APositionOfAPatternLoopIsThePassFollowingTheOneBefore)
{
    const TimeBase module = LoopingModule();
    // Row 2 of order 0 is played index 2 on pass 1 and index 4 on pass 2. A third pass and an
    // order never played both give kUnreachable.
    EXPECT_EQ(module.IndexOf({0, 2, 1}), 2);
    EXPECT_EQ(module.IndexOf({0, 2, 2}), 4);
    EXPECT_EQ(module.IndexOf({0, 2, 3}), kUnreachable);
    EXPECT_EQ(module.IndexOf({2, 0, 1}), kUnreachable);
    // Playing on: the second pass follows the first.
    EXPECT_EQ(module.FollowModuleRow(0, 2, 3), 4);
    // From index 4, on pass 2, row 3 is taken as pass 2's row 3, which is index 5, not index 3.
    EXPECT_EQ(module.FollowModuleRow(0, 3, 4), 5);
    // The same position again stays; from nowhere, or moved back before the
    // loop, the first pass.
    EXPECT_EQ(module.FollowModuleRow(0, 2, 4), 4);
    EXPECT_EQ(module.FollowModuleRow(0, 2, kUnreachable), 2);
    // From index 7, past the loop, row 2 is taken as the first pass, index 2.
    EXPECT_EQ(module.FollowModuleRow(0, 2, 7), 2);
    // An order that is never played gives kUnreachable whatever the previous index.
    EXPECT_EQ(module.FollowModuleRow(5, 0, 3), kUnreachable);
    // Index 5 is row 3 on its second pass.
    EXPECT_EQ(module.PositionOf(5), (RowPosition{0, 3, 2}));
}
