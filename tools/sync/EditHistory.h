// The sync editor's undo and redo: each edit is one record of what it
// changed (the keys of the tracks it touched and the column order, each as
// they were before and after) and where the cursor was. Records are kept
// for the whole session; an edit after an undo drops the records undone.
#pragma once

#include "sync/Key.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An index into the edit model's tracks: tracks are never destroyed while
// the model lives, so that a removal or a rename can be undone.
using TrackId = uint32_t;

// A cell of the grid: a played row and a column (an index into the model's
// column order).
struct Cell {
    int32_t row = 0;
    size_t column = 0;

    bool operator==(const Cell &) const = default;
};

// The cursor and the corner of the selection that stays put (none when no
// block is selected).
struct CursorState {
    Cell cursor;
    std::optional<Cell> anchor;
};

// One track's keys at one moment.
struct TrackKeys {
    TrackId track = 0;
    std::vector<SyncKey> keys;
};

struct EditRecord {
    std::string name; // "set key", "move block", ... for the status line
    uint64_t serial = 0;
    std::vector<TrackKeys> before, after;
    std::optional<std::vector<TrackId>> columnsBefore, columnsAfter;
    CursorState cursorBefore, cursorAfter;
};

class EditHistory {
public:
    // Takes a finished record; the records undone before are dropped.
    void Push(EditRecord record);
    // The record to undo or redo, or null; Undone and Redone step past it.
    const EditRecord *NextUndo() const;
    const EditRecord *NextRedo() const;
    void Undone() { --applied_; }
    void Redone() { ++applied_; }

    // The serial of the last record applied: 0 at the session's start. Two
    // moments with the same state id have the same document.
    uint64_t StateId() const;
    // A new serial for a record about to be made.
    uint64_t NextSerial() { return ++lastSerial_; }
    size_t Size() const { return records_.size(); }

private:
    std::vector<EditRecord> records_;
    size_t applied_ = 0; // records_[0 .. applied_) are in effect
    uint64_t lastSerial_ = 0;
};
