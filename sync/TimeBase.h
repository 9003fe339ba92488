// The played-row axis every track is evaluated on, and its times.
//
// For a module it is the order list unrolled as the module plays it, up to
// its first repeat: one played row per row heard, each with its order, row,
// pass and start time in seconds (libopenmpt's own timing,
// sync/ModuleUnroller.h). For an MP3 stream it is a beat grid: rows of equal
// length from an offset, labelled bar:beat:row.
//
// A played row's index counts from 0 at the music's start; a fractional
// index is a time within that row.
#pragma once

#include "sync/RowPosition.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class MusicKind : uint8_t { Module, Stream };

// What a grid may be.
constexpr double kLeastBeatsPerMinute = 1.0;
constexpr double kMostBeatsPerMinute = 1000.0;
constexpr uint32_t kMostRowsPerBeat = 64;
constexpr uint32_t kMostBeatsPerBar = 64;

// A stream's grid: rows of 60 / (beatsPerMinute * rowsPerBeat) seconds, the
// first at offsetSeconds.
struct BeatGrid {
    double beatsPerMinute = 120.0;
    uint32_t rowsPerBeat = 4;
    uint32_t beatsPerBar = 4;
    double offsetSeconds = 0.0;

    double RowSeconds() const { return 60.0 / (beatsPerMinute * rowsPerBeat); }
    bool operator==(const BeatGrid &) const = default;
};

// One row of a module as it is played.
struct PlayedRow {
    uint16_t order = 0;
    uint16_t row = 0;
    uint16_t pass = 1;
    double start = 0.0; // seconds from the module's start

    bool operator==(const PlayedRow &) const = default;
};

// The most played rows a module may have: 35 hours of rows of 0.12 s. A
// module that plays more is refused, and so is a file that lists more.
constexpr size_t kMostPlayedRows = size_t(1) << 20;

// No played row: a position the music never plays.
constexpr int32_t kUnreachable = -1;

class TimeBase {
public:
    // A module's played rows in play order, and the time its last row ends
    // (the module's length). Rows must start in increasing time.
    static TimeBase ForModule(std::vector<PlayedRow> rows, double endSeconds);
    static TimeBase ForGrid(const BeatGrid &grid);

    MusicKind Kind() const { return kind_; }
    const std::vector<PlayedRow> &Rows() const { return rows_; }
    const BeatGrid &Grid() const { return grid_; }
    double EndSeconds() const { return endSeconds_; }

    // Played rows on the axis: a module's count, a grid's kMostGridRows.
    int32_t RowCount() const;
    // The played row of a position, or kUnreachable.
    int32_t IndexOf(const RowPosition &position) const;
    // The position of a played row (0 <= index < RowCount()).
    RowPosition PositionOf(int32_t index) const;

    // When a played row starts, and how long it lasts (a module's last row
    // runs to the end; a row of a module without rows lasts 0).
    double StartOf(int32_t index) const;
    double LengthOf(int32_t index) const;
    // A fractional played row from seconds since the music's start, clamped
    // to [0, RowCount()]; and back.
    double PlayedRowAt(double seconds) const;
    double SecondsAt(double playedRow) const;

    // The played row a module's order and row heard now is, given the
    // played row set before (kUnreachable when none): of a row played more
    // than once (a pattern loop), the pass at or shortly after the previous
    // one, else the first. kUnreachable when the module never plays it.
    int32_t FollowModuleRow(uint32_t order, uint32_t row, int32_t previous) const;

    // "order:row", "order:row~pass" (pass 2 and on) or, on a grid,
    // "bar:beat:row".
    std::string Label(const RowPosition &position) const;
    // Reads a label of this time base's kind. Out of range: a number past
    // the kMost... limits of RowPosition.h, or a grid's beat or row past its
    // bar or beat.
    enum class LabelRead { Read, Malformed, OutOfRange };
    LabelRead ParseLabel(std::string_view text, RowPosition &position) const;

    bool operator==(const TimeBase &other) const;

private:
    // Each (order, row, pass) of the module with its played row, sorted, for
    // lookups without a search through the whole axis.
    struct IndexEntry {
        uint16_t order;
        uint16_t row;
        uint16_t pass;
        int32_t index;
    };
    void BuildIndex();
    const IndexEntry *FirstEntryOf(uint32_t order, uint32_t row) const;

    MusicKind kind_ = MusicKind::Module;
    std::vector<PlayedRow> rows_;
    double endSeconds_ = 0.0;
    BeatGrid grid_;
    std::vector<IndexEntry> index_;
};
