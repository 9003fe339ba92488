// Shared by the sync tests: time bases, keys and tracks made in a line, and
// a module's bytes unrolled.
#pragma once

#include "sync/ModuleUnroller.h"
#include "sync/Track.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// A grid of 120 beats a minute, 4 rows a beat, 4 beats a bar, from 0 s: grid
// row n is played row n, 0.125 s long.
inline TimeBase TestGrid()
{
    return TimeBase::ForGrid(BeatGrid{120.0, 4, 4, 0.0});
}

// A key on a grid row, or at a module's order and row.
inline SyncKey GridKey(uint32_t row, float value, KeyType type, float tension = 0.0f, float continuity = 0.0f,
                       float bias = 0.0f)
{
    return {{0, row, 1}, value, type, tension, continuity, bias};
}
inline SyncKey ModuleKey(uint32_t order, uint32_t row, float value, KeyType type = KeyType::Linear)
{
    return {{order, row, 1}, value, type, 0.0f, 0.0f, 0.0f};
}

inline Track PlacedTrack(const std::string &name, std::initializer_list<SyncKey> keys, const TimeBase &timeBase)
{
    Track track(name);
    for (const SyncKey &key : keys)
        track.SetKey(key);
    track.Place(timeBase);
    return track;
}

// Orders of rowsPerOrder rows each (played once, in order), each row lasting
// rowSeconds.
inline TimeBase ModuleRows(std::initializer_list<uint16_t> orders, uint16_t rowsPerOrder, double rowSeconds)
{
    std::vector<PlayedRow> rows;
    for (uint16_t order : orders)
        for (uint16_t row = 0; row < rowsPerOrder; ++row)
            rows.push_back({order, row, 1, double(rows.size()) * rowSeconds});
    const double end = double(rows.size()) * rowSeconds;
    return TimeBase::ForModule(std::move(rows), end);
}

inline UnrolledModule Unrolled(const std::vector<uint8_t> &bytes, const std::string &name = "test.mod")
{
    UnrolledModule module;
    std::string error;
    EXPECT_TRUE(UnrollModule(bytes, name, module, error)) << error;
    return module;
}
