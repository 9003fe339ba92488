// Edits that move keys in time: copy, cut and paste, moving and stretching a
// block, and rows inserted or deleted across every track.
#include "tools/sync/EditModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

// Moves each key whose played row lies in first..last to row(at). Keys at unplayed rows and keys
// outside the range stay where they are. When two moved keys land on one row, the map keeps the
// one assigned last, i.e. the later one in Keys() order. When nothing moves the track is not
// touched at all.
void EditModel::RemapKeys(TrackId track, int32_t first, int32_t last, const std::function<int32_t(int32_t)> &row)
{
    std::vector<SyncKey> kept;
    std::map<int32_t, SyncKey> moved; // by new row: of two keys that meet there, the later one stays
    for (const SyncKey &key : tracks_[track]->Keys()) {
        const int32_t at = time_.IndexOf(key.position);
        if (at == kUnreachable || at < first || at > last) {
            kept.push_back(key);
            continue;
        }
        SyncKey placed = key;
        placed.position = time_.PositionOf(row(at));
        moved[row(at)] = placed;
    }
    if (moved.empty())
        return;
    // A moved key replaces a key that stayed on its new row. For DeleteRows, the kept keys all sit
    // before the moved ones, since the deleted rows were emptied first.
    std::erase_if(kept, [&](const SyncKey &key) { return moved.count(time_.IndexOf(key.position)) != 0; });
    for (const auto &[at, key] : moved)
        kept.push_back(key);
    Touch(track);
    SetKeys(track, std::move(kept));
}

// Key rows are made relative to the block's first row, and columns become indexes among the
// block's shown columns, so hidden columns take no slot.
Clipboard EditModel::Copy() const
{
    const Block block = Target();
    Clipboard clipboard;
    clipboard.rows = block.Rows();
    const std::vector<size_t> shown = ShownColumns(block);
    clipboard.columns = shown.size();
    for (size_t index = 0; index < shown.size(); ++index)
        for (const PlacedKey &key : Column(shown[index]).Placed())
            if (key.playedRow >= block.firstRow && key.playedRow <= block.lastRow)
                clipboard.keys.push_back({key.playedRow - block.firstRow, index, key});
    return clipboard;
}

bool EditModel::Cut(Clipboard &clipboard)
{
    clipboard = Copy();
    const bool deleted = DeleteKeys();
    if (deleted)
        message_ = "cut";
    return deleted;
}

// Pastes into the next shown columns from the cursor, as many as the clipboard has. In each target
// column, every key from the cursor row to the last pasted row goes first, even on rows the
// clipboard leaves empty, so the block replaces what was there.
bool EditModel::Paste(const Clipboard &clipboard)
{
    if (clipboard.columns == 0)
        return Refuse("nothing to paste: copy a block first");
    const Cell at = cursor_.cursor;
    std::vector<size_t> targets;
    for (size_t column = at.column; column < columns_.size() && targets.size() < clipboard.columns; ++column)
        if (IsShown(column))
            targets.push_back(column);
    // E.g. cursor row 95, a 10-row clipboard and 100 rows give last 99; clipboard rows 5 to 9 are
    // left out and counted below.
    const int32_t last = std::min(at.row + clipboard.rows - 1, RowCount() - 1);
    Begin("paste");
    for (size_t index = 0; index < targets.size(); ++index) {
        const TrackId track = TrackOf(targets[index]);
        std::vector<SyncKey> keys = tracks_[track]->Keys();
        std::erase_if(keys, [&](const SyncKey &key) {
            const int32_t row = time_.IndexOf(key.position);
            return row != kUnreachable && row >= at.row && row <= last;
        });
        for (const ClipKey &clip : clipboard.keys)
            if (clip.column == index && at.row + clip.row <= last)
                keys.push_back(KeyAtRow(at.row + clip.row, clip.key));
        Touch(track);
        SetKeys(track, std::move(keys));
    }
    // Counts keys whose column had no shown column to go to, or whose row fell past last.
    const size_t left = std::count_if(clipboard.keys.begin(), clipboard.keys.end(), [&](const ClipKey &clip) {
        return clip.column >= targets.size() || at.row + clip.row > last;
    });
    const bool pasted = Commit();
    if (pasted && left > 0)
        message_ = "paste: " + std::to_string(left) + " keys past the last row or column left out";
    return pasted || Refuse("paste: nothing to change");
}

bool EditModel::MoveBlock(int32_t rows)
{
    const Block block = Target();
    // int64 sums keep a large move from overflowing before the range test.
    if (int64_t(block.firstRow) + rows < 0 || int64_t(block.lastRow) + rows >= RowCount())
        return Refuse("the block cannot move past the music's first or last row");
    Begin("move block");
    for (size_t column : ShownColumns(block)) {
        // Like cutting the block and pasting it there: the keys under its new place go.
        const TrackId track = TrackOf(column);
        std::vector<SyncKey> keys = tracks_[track]->Keys();
        std::vector<SyncKey> moving;
        // Removes both the block's keys, which are collected with their new positions, and the
        // keys already under the destination rows. The moved keys are then added back.
        std::erase_if(keys, [&](const SyncKey &key) {
            const int32_t row = time_.IndexOf(key.position);
            const bool inBlock = row != kUnreachable && row >= block.firstRow && row <= block.lastRow;
            if (inBlock) {
                moving.push_back(key);
                moving.back().position = time_.PositionOf(row + rows);
            }
            return inBlock || (row != kUnreachable && row >= block.firstRow + rows && row <= block.lastRow + rows);
        });
        keys.insert(keys.end(), moving.begin(), moving.end());
        Touch(track);
        SetKeys(track, std::move(keys));
    }
    // The cursor and anchor move with the block, so the selection follows it.
    cursor_.cursor.row += rows;
    if (cursor_.anchor)
        cursor_.anchor->row += rows;
    return Commit();
}

bool EditModel::StretchBlock(int32_t rows)
{
    const Block block = Target();
    if (block.Rows() < 2)
        return Refuse("select a block of two rows or more to stretch");
    // rows is the new height of the block in rows; its first row stays fixed.
    if (rows < 1 || int64_t(block.firstRow) + rows > RowCount())
        return Refuse("the block cannot stretch past the music's last row");
    const int32_t oldSpan = block.Rows() - 1;
    const int32_t newSpan = rows - 1;
    // Maps the first row to itself and the last to newLast, scaling between and rounding half away
    // from zero. E.g. block 10..14 stretched to 3 rows gives 10→10, 11→11 (0.5 rounds up), 12→11,
    // 13→12 and 14→12.
    const auto stretched = [&](int32_t row) {
        return block.firstRow + int32_t(std::lround(double(row - block.firstRow) * newSpan / oldSpan));
    };
    const int32_t newLast = block.firstRow + newSpan;
    Begin("stretch block");
    for (size_t column : ShownColumns(block)) {
        const TrackId track = TrackOf(column);
        std::vector<SyncKey> keys = tracks_[track]->Keys();
        std::map<int32_t, SyncKey> moving;
        std::erase_if(keys, [&](const SyncKey &key) {
            const int32_t row = time_.IndexOf(key.position);
            const bool inBlock = row != kUnreachable && row >= block.firstRow && row <= block.lastRow;
            if (inBlock) {
                SyncKey placed = key;
                placed.position = time_.PositionOf(stretched(row));
                // On a shared target row, as for 11 and 12 above, the map keeps the key visited
                // later.
                moving[stretched(row)] = placed;
            }
            // When stretching longer, keys after the block up to newLast are overwritten too.
            return inBlock || (row != kUnreachable && row >= block.firstRow && row <= newLast);
        });
        for (const auto &[row, key] : moving)
            keys.push_back(key);
        Touch(track);
        SetKeys(track, std::move(keys));
    }
    // The selection now spans the new block, with the cursor kept at the same end it was on.
    const bool cursorBelow = cursor_.cursor.row >= cursor_.anchor->row;
    (cursorBelow ? cursor_.anchor->row : cursor_.cursor.row) = block.firstRow;
    (cursorBelow ? cursor_.cursor.row : cursor_.anchor->row) = newLast;
    return Commit();
}

bool EditModel::InsertRows(int32_t row, int32_t count)
{
    if (count < 1 || row < 0 || row >= RowCount())
        return Refuse("insert rows: no such row");
    const int32_t lastKey = LastKeyRow();
    // For a module the limit is its played rows; for a stream it is the grid's most rows.
    const int32_t most = time_.Kind() == MusicKind::Module ? RowCount() : int32_t(kMostGridRows);
    // Only keys at or after row move, so the test applies only when the last key is there. E.g.
    // 100 rows, last key at 98 and count 2 gives 100 ≥ 100, which is refused.
    if (lastKey >= row && int64_t(lastKey) + count >= most)
        return Refuse("insert rows: keys would move past the music's last row; delete rows near the end first");
    Begin("insert rows");
    // Every track in columns_ shifts, not only the shown ones.
    for (TrackId track : columns_)
        RemapKeys(track, row, INT32_MAX, [count](int32_t at) { return at + count; });
    return Commit() || Refuse("insert rows: no key after the row to move");
}

bool EditModel::DeleteRows(int32_t row, int32_t count)
{
    if (count < 1 || row < 0 || row >= RowCount())
        return Refuse("delete rows: no such row");
    // The int64 sum keeps row + count from overflowing, and end is clamped to INT32_MAX.
    const int32_t end = int32_t(std::min<int64_t>(int64_t(row) + count, INT32_MAX));
    Begin("delete rows");
    for (TrackId track : columns_) {
        std::vector<SyncKey> keys = tracks_[track]->Keys();
        const size_t before = keys.size();
        std::erase_if(keys, [&](const SyncKey &key) {
            const int32_t at = time_.IndexOf(key.position);
            return at != kUnreachable && at >= row && at < end;
        });
        if (keys.size() != before) {
            Touch(track);
            SetKeys(track, std::move(keys));
        }
        // Keys from end onward shift up by count into the emptied rows.
        RemapKeys(track, end, INT32_MAX, [count](int32_t at) { return at - count; });
    }
    return Commit() || Refuse("delete rows: no key there or after to move");
}
