// Track evaluation against values worked out independently: the four simple
// key types by hand, the TCB spline by a short script (below).
#include "SyncTestSupport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <random>

namespace {

struct Expected {
    KeyType type; // of the first key, at row 4 with value 1; the second is at row 12 with value 5
    double row;
    float value;
};

// By hand, with t = (row - 4) / 8: step holds 1; linear 1 + 4t; smooth
// 1 + 4t^2(3 - 2t); ramp 1 + 4t^2. Before row 4 the value is 1, from row 12 on 5.
const Expected kSimpleKeys[] = {
    {KeyType::Step, 0, 1.0f},    {KeyType::Step, 4, 1.0f},        {KeyType::Step, 11.9, 1.0f},
    {KeyType::Step, 12, 5.0f},   {KeyType::Step, 30, 5.0f},       {KeyType::Linear, 2, 1.0f},
    {KeyType::Linear, 4.5, 1.25f}, {KeyType::Linear, 6, 2.0f},    {KeyType::Linear, 9, 3.5f},
    {KeyType::Linear, 12, 5.0f}, {KeyType::Smooth, 3.99, 1.0f},   {KeyType::Smooth, 6, 1.625f},
    {KeyType::Smooth, 8, 3.0f},  {KeyType::Smooth, 9, 3.734375f}, {KeyType::Smooth, 13, 5.0f},
    {KeyType::Ramp, 0, 1.0f},    {KeyType::Ramp, 6, 1.25f},       {KeyType::Ramp, 8, 2.0f},
    {KeyType::Ramp, 9, 2.5625f}, {KeyType::Ramp, 100, 5.0f},
};

// Keys at rows 0, 4, 12 and 16 (value, tension, continuity, bias):
// (0, 0, 0, 0), (10, 0.5, 0, 0), (2, 0, 0.5, -0.5), (8, -0.5, -0.25, 0.75).
// Values from this Python, the spline's formula written out in doubles:
//
//   def value(frame):  # keys: (frame, value, t, c, b); last = 16
//       i = the last key at or before frame; (f0, v0, t0, c0, b0), (f1, v1, t1, c1, b1) = keys[i], keys[i + 1]
//       L = f1 - f0; t = (frame - f0) / L
//       h1, h2, h3, h4 = 2t^3 - 3t^2 + 1, 3t^2 - 2t^3, t^3 - 2t^2 + t, t^3 - t^2
//       A0, B0 = (1-t0)(1+c0)(1+b0), (1-t0)(1-c0)(1-b0); A1, B1 = (1-t1)(1+b1)(1-c1), (1-t1)(1-b1)(1+c1)
//       d = v1 - v0
//       m0 = L / (f1 - fprev) * (A0 (v0 - vprev) + B0 d) if f0 != 0 and i > 0 else (A0 + B0) d / 2
//       m1 = L / (fnext - f0) * (A1 d + B1 (vnext - v1)) if f1 != 16 and i + 2 < 4 else (A1 + B1) d / 2
//       return v0 h1 + v1 h2 + m0 h3 + m1 h4
const std::pair<double, float> kTcbValues[] = {
    {0, 0.0f},    {1.5, 4.59960938f},   {4, 10.0f}, {6.5, 7.72827148f}, {9.25, 3.10275269f},
    {12, 2.0f},   {13.75, 3.22053528f}, {16, 8.0f}, {20, 8.0f},
};

Track TcbTrack(const TimeBase &grid)
{
    return PlacedTrack("tcb",
                       {GridKey(0, 0.0f, KeyType::Tcb), GridKey(4, 10.0f, KeyType::Tcb, 0.5f),
                        GridKey(12, 2.0f, KeyType::Tcb, 0.0f, 0.5f, -0.5f),
                        GridKey(16, 8.0f, KeyType::Tcb, -0.5f, -0.25f, 0.75f)},
                       grid);
}

} // namespace

TEST(SyncEvaluate, EachKeyTypeAtKeysBetweenThemBeforeAndAfter)
{
    const TimeBase grid = TestGrid();
    for (const Expected &expected : kSimpleKeys) {
        const Track track = PlacedTrack("t", {GridKey(4, 1.0f, expected.type), GridKey(12, 5.0f, KeyType::Step)}, grid);
        EXPECT_FLOAT_EQ(track.ValueAt(expected.row), expected.value)
            << KeyTypeName(expected.type) << " at row " << expected.row;
    }
}

TEST(SyncEvaluate, TcbKeysFollowTheSplineAtWholeAndFractionalRows)
{
    const Track track = TcbTrack(TestGrid());
    for (const auto &[row, value] : kTcbValues)
        EXPECT_NEAR(track.ValueAt(row), value, 2e-6f * std::max(1.0f, std::fabs(value))) << "row " << row;
}

TEST(SyncEvaluate, WithoutKeysTheValueIs0AndOneKeyHoldsEverywhere)
{
    const TimeBase grid = TestGrid();
    const Track empty = PlacedTrack("empty", {}, grid);
    const Track single = PlacedTrack("single", {GridKey(7, -2.5f, KeyType::Tcb)}, grid);
    for (double row : {0.0, 6.5, 7.0, 1000.0}) {
        EXPECT_EQ(empty.ValueAt(row), 0.0f);
        EXPECT_EQ(single.ValueAt(row), -2.5f);
    }
}

TEST(SyncEvaluate, ValuesDoNotDependOnTheOrderRowsAreAskedIn)
{
    const Track track = TcbTrack(TestGrid());
    std::vector<double> rows;
    for (int i = 0; i <= 400; ++i)
        rows.push_back(i * 0.05);
    std::vector<float> forward;
    for (double row : rows)
        forward.push_back(track.ValueAt(row));
    std::mt19937 shuffle(3);
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), shuffle);
    for (size_t i : order)
        ASSERT_EQ(track.ValueAt(rows[i]), forward[i]) << "row " << rows[i];
}

TEST(SyncEvaluate, KeysAtRowsTheModuleNeverPlaysAreKeptButNotUsed)
{
    // Orders 0, 1 and 3 are played (order 2 is jumped over), 4 rows each.
    const TimeBase module = ModuleRows({0, 1, 3}, 4, 0.1);
    Track track = PlacedTrack("fade",
                              {ModuleKey(0, 0, 0.0f), ModuleKey(2, 0, 100.0f), ModuleKey(3, 0, 8.0f),
                               ModuleKey(0, 9, 50.0f)},
                              module);
    EXPECT_EQ(track.Keys().size(), 4u);
    EXPECT_EQ(track.UnreachableCount(), 2u);
    EXPECT_FLOAT_EQ(track.ValueAt(4.0), 4.0f) << "order 1 row 0: halfway from 0:0 to 3:0, nothing of 2:0";
}
