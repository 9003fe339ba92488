// Where a key sits on the music: a module's order, row and pass, or a row of
// a beat grid. Positions compare in file order (order, row, pass), which is
// the order keys are kept and written in.
#pragma once

#include <compare>
#include <cstdint>

// What a position may hold; anything beyond is out of range.
constexpr uint32_t kMostOrders = 65536;      // orders 0 to 65535: 16 bits in the engine
constexpr uint32_t kMostModuleRows = 1024;   // rows of the longest pattern a tracker writes
constexpr uint32_t kMostPasses = 255;        // passes 1 to 255 of a pattern loop
constexpr uint32_t kMostGridRows = 16777216; // 2^24 grid rows: played rows stay exact in a float

// A module's row: order and row as the module player gives them, and the
// pass, 1 the first time the row is played and 2, 3, ... when a pattern loop
// plays it again. On a beat grid order is 0, row is the grid's row counted
// from its start and pass is 1.
struct RowPosition {
    uint32_t order = 0;
    uint32_t row = 0;
    uint32_t pass = 1;

    auto operator<=>(const RowPosition &) const = default;
};
