// The edit model's document, cursor, records and undo. The edits themselves
// are in KeyEdits.cpp, BlockEdits.cpp and TrackEdits.cpp.
#include "tools/sync/EditModel.h"

#include <algorithm>

// Each track that is not forgotten is copied, in name order, into a new model track and column, so
// model ids need not match the document's. changed_ is cleared at the end because SetKeys marks
// every loaded track as changed.
EditModel::EditModel(SyncDocument document) : music_(std::move(document.music)), time_(std::move(document.timeBase))
{
    for (uint32_t id : document.tracks.IdsByName()) {
        const Track &track = document.tracks.At(id);
        if (track.Forgotten())
            continue;
        const TrackId mine = NewTrack(track.Name());
        SetKeys(mine, track.Keys());
        columns_.push_back(mine);
    }
    changed_.clear();
}

EditModel::~EditModel() = default;

// ---------------------------------------------------------------- The document

int32_t EditModel::RowCount() const
{
    // A module fixes the row count. Otherwise the grid's rows grow to reach the last key, but
    // never beyond kMostGridRows. For example, gridRows_ 64 with the last key on row 99 gives 100
    // rows.
    if (time_.Kind() == MusicKind::Module)
        return time_.RowCount();
    return std::min(std::max(gridRows_, LastKeyRow() + 1), int32_t(kMostGridRows));
}

int32_t EditModel::LastKeyRow() const
{
    // The result stays at -1 when no column has a key, so LastKeyRow() + 1 is 0 and gridRows_
    // alone decides. It relies on Placed being in row order, as the binary searches below do.
    int32_t last = -1;
    for (TrackId id : columns_)
        if (!tracks_[id]->Placed().empty())
            last = std::max(last, tracks_[id]->Placed().back().playedRow);
    return last;
}

size_t EditModel::FindColumn(std::string_view name) const
{
    for (size_t column = 0; column < columns_.size(); ++column)
        if (Column(column).Name() == name)
            return column;
    // On duplicate names the first column matching wins.
    return kNoColumn;
}

const PlacedKey *EditModel::KeyAt(size_t column, int32_t row) const
{
    const std::vector<PlacedKey> &placed = Column(column).Placed();
    const auto at = std::lower_bound(placed.begin(), placed.end(), row,
                                     [](const PlacedKey &key, int32_t wanted) { return key.playedRow < wanted; });
    return at != placed.end() && at->playedRow == row ? &*at : nullptr;
}

std::optional<int32_t> EditModel::NearestKeyRow(size_t column, int32_t row, int direction) const
{
    const std::vector<PlacedKey> &placed = Column(column).Placed();
    // Forward finds the first key strictly after row, and backward finds the last key strictly
    // before it, so a key on row itself is skipped either way. With keys at 4, 8 and 12 and row 8,
    // forward gives 12 and backward gives 4.
    if (direction > 0) {
        const auto after = std::upper_bound(placed.begin(), placed.end(), row,
                                            [](int32_t wanted, const PlacedKey &key) { return wanted < key.playedRow; });
        return after != placed.end() ? std::optional<int32_t>(after->playedRow) : std::nullopt;
    }
    const auto at = std::lower_bound(placed.begin(), placed.end(), row,
                                     [](const PlacedKey &key, int32_t wanted) { return key.playedRow < wanted; });
    return at != placed.begin() ? std::optional<int32_t>(std::prev(at)->playedRow) : std::nullopt;
}

size_t EditModel::KeyCount() const
{
    size_t count = 0;
    // Only tracks in the column order count; tracks removed from it stay in tracks_ but are left
    // out.
    for (TrackId id : columns_)
        count += tracks_[id]->Keys().size();
    return count;
}

SyncDocument EditModel::MakeDocument() const
{
    SyncDocument document;
    document.music = music_;
    document.timeBase = time_;
    // Only tracks in columns_ are written, in column order. Each copy is placed against the
    // model's time base.
    for (TrackId id : columns_) {
        const Track &source = *tracks_[id];
        Track &copy = document.tracks.At(document.tracks.FindOrAdd(source.Name(), time_));
        for (const SyncKey &key : source.Keys())
            copy.SetKey(key);
        copy.Place(time_);
    }
    return document;
}

void EditModel::Arrange(const std::vector<std::string> &names)
{
    // Names are taken in order, and unknown names and repeats are skipped. Columns not named keep
    // their relative order after the named ones: columns a, b, c with names c, x, c give c, a, b.
    std::vector<TrackId> arranged;
    for (const std::string &name : names) {
        const size_t column = FindColumn(name);
        if (column != kNoColumn && std::find(arranged.begin(), arranged.end(), TrackOf(column)) == arranged.end())
            arranged.push_back(TrackOf(column));
    }
    for (TrackId id : columns_)
        if (std::find(arranged.begin(), arranged.end(), id) == arranged.end())
            arranged.push_back(id);
    columns_ = std::move(arranged);
    // The selection is dropped and the cursor clamped, since the column indices now point at other
    // tracks.
    cursor_ = {Clamped(cursor_.cursor), std::nullopt};
}

// ---------------------------------------------------------------- Groups and bookmarks

bool EditModel::IsFolded(std::string_view group) const
{
    return folded_.find(group) != folded_.end();
}

void EditModel::SetFolded(std::string_view group, bool folded)
{
    // The empty group stands for ungrouped columns, which IsShown always shows.
    if (group.empty())
        return;
    if (folded)
        folded_.emplace(group);
    else if (const auto at = folded_.find(group); at != folded_.end())
        folded_.erase(at);
    // A fold can hide columns inside the selection or under the cursor. So the block is dropped,
    // and the cursor moves to a shown column.
    cursor_.anchor.reset();
    cursor_.cursor = Clamped(cursor_.cursor);
}

bool EditModel::IsShown(size_t column) const
{
    const std::string_view group = GroupOf(column);
    return group.empty() || !IsFolded(group);
}

void EditModel::ToggleBookmark(int32_t row)
{
    // erase returns 0 when the row had no bookmark, and that case adds one.
    if (!bookmarks_.erase(row))
        bookmarks_.insert(row);
}

std::optional<int32_t> EditModel::NearestBookmark(int32_t row, int direction) const
{
    if (direction > 0) {
        const auto after = bookmarks_.upper_bound(row);
        return after != bookmarks_.end() ? std::optional<int32_t>(*after) : std::nullopt;
    }
    const auto at = bookmarks_.lower_bound(row);
    return at != bookmarks_.begin() ? std::optional<int32_t>(*std::prev(at)) : std::nullopt;
}

// ---------------------------------------------------------------- The cursor

Cell EditModel::Clamped(Cell cell) const
{
    // The max with 0 keeps the clamp range valid when there are no rows.
    cell.row = std::clamp(cell.row, 0, std::max(RowCount() - 1, 0));
    if (columns_.empty())
        return {cell.row, 0};
    cell.column = std::min(cell.column, columns_.size() - 1);
    // Searches outward for the nearest shown column, right before left at each distance. With
    // columns 0 to 4 and columns 2 and 3 folded, column 2 gives 1: at step 1, column 3 is hidden
    // and column 1 is shown.
    for (size_t step = 0; step < columns_.size(); ++step) {
        if (cell.column + step < columns_.size() && IsShown(cell.column + step))
            return {cell.row, cell.column + step};
        if (step <= cell.column && IsShown(cell.column - step))
            return {cell.row, cell.column - step};
    }
    // Reached only when every column is folded; the cell is then left on a hidden column.
    return cell;
}

void EditModel::MoveCursorTo(Cell cell, bool extend)
{
    // The anchor is set only when extending starts, so it stays put through further extended
    // moves.
    if (extend && !cursor_.anchor)
        cursor_.anchor = cursor_.cursor;
    if (!extend)
        cursor_.anchor.reset();
    cursor_.cursor = Clamped(cell);
}

void EditModel::MoveRows(int32_t delta, bool extend)
{
    // The sum is taken in 64 bits so a large delta cannot overflow. Below 0 it clamps here; the
    // top end is clamped by Clamped.
    const int64_t row = int64_t(cursor_.cursor.row) + delta;
    MoveCursorTo({int32_t(std::clamp<int64_t>(row, 0, INT32_MAX)), cursor_.cursor.column}, extend);
}

void EditModel::MoveColumns(int delta, bool extend)
{
    size_t column = cursor_.cursor.column;
    for (int step = 0; step < std::abs(delta); ++step) {
        size_t next = column;
        // Steps over hidden columns. Going left of 0 wraps size_t to a huge value, which the
        // bounds test catches just like the right edge. A step that finds no shown column ends the
        // move at the last column reached.
        do
            next += delta > 0 ? 1 : size_t(-1);
        while (next < columns_.size() && !IsShown(next));
        if (next >= columns_.size())
            break;
        column = next;
    }
    MoveCursorTo({cursor_.cursor.row, column}, extend);
}

void EditModel::SelectBlock(const Block &block)
{
    cursor_.anchor = Clamped({block.firstRow, block.firstColumn});
    cursor_.cursor = Clamped({block.lastRow, block.lastColumn});
}

std::optional<Block> EditModel::Selection() const
{
    if (!cursor_.anchor)
        return std::nullopt;
    const Cell &a = *cursor_.anchor;
    const Cell &b = cursor_.cursor;
    return Block{std::min(a.row, b.row), std::max(a.row, b.row), std::min(a.column, b.column),
                 std::max(a.column, b.column)};
}

Block EditModel::Target() const
{
    const Cell &cell = cursor_.cursor;
    return Selection().value_or(Block{cell.row, cell.row, cell.column, cell.column});
}

std::vector<size_t> EditModel::ShownColumns(const Block &block) const
{
    std::vector<size_t> shown;
    // The loop stops at the last column even if the block reaches further.
    for (size_t column = block.firstColumn; column <= block.lastColumn && column < columns_.size(); ++column)
        if (IsShown(column))
            shown.push_back(column);
    return shown;
}

// ---------------------------------------------------------------- Records

void EditModel::Begin(const char *name)
{
    // Starts a fresh record, replacing any record already open, with the cursor as it stood.
    open_ = EditRecord{};
    open_->name = name;
    open_->cursorBefore = cursor_;
}

void EditModel::Touch(TrackId track)
{
    // Only the first Touch of a track in a record saves its keys. So before holds them as they
    // were when the edit began, however many steps follow. Touch must come before the track
    // changes.
    std::vector<TrackKeys> &before = open_->before;
    if (std::none_of(before.begin(), before.end(), [&](const TrackKeys &keys) { return keys.track == track; }))
        before.push_back({track, tracks_[track]->Keys()});
}

void EditModel::TouchColumns()
{
    if (!open_->columnsBefore)
        open_->columnsBefore = columns_;
}

bool EditModel::Commit()
{
    EditRecord record = std::move(*open_);
    open_.reset();
    // Tracks that were touched but ended as they were drop out, so a record holds only real
    // changes.
    std::erase_if(record.before,
                  [this](const TrackKeys &keys) { return keys.keys == tracks_[keys.track]->Keys(); });
    for (const TrackKeys &keys : record.before)
        record.after.push_back({keys.track, tracks_[keys.track]->Keys()});
    if (record.columnsBefore && *record.columnsBefore == columns_)
        record.columnsBefore.reset();
    if (record.columnsBefore)
        record.columnsAfter = columns_;
    // An edit that changed nothing leaves no record and puts the cursor back as it was at Begin.
    if (record.before.empty() && !record.columnsBefore) {
        cursor_ = record.cursorBefore;
        return Refuse(record.name + ": nothing to change");
    }
    record.cursorAfter = cursor_;
    record.serial = history_.NextSerial();
    message_ = record.name;
    history_.Push(std::move(record));
    return true;
}

bool EditModel::Refuse(const std::string &why)
{
    message_ = why;
    return false;
}

void EditModel::Apply(const std::vector<TrackKeys> &keys, const std::optional<std::vector<TrackId>> &columns,
                      const CursorState &cursor)
{
    for (const TrackKeys &track : keys)
        SetKeys(track.track, track.keys);
    if (columns) {
        for (TrackId id : columns_)
            if (std::find(columns->begin(), columns->end(), id) == columns->end())
                Changed(*tracks_[id]);
        for (TrackId id : *columns)
            if (std::find(columns_.begin(), columns_.end(), id) == columns_.end())
                Changed(*tracks_[id]);
        columns_ = *columns;
    }
    cursor_ = cursor;
    // The cursor is clamped because the row count can differ once the keys change.
    cursor_.cursor = Clamped(cursor_.cursor);
}

bool EditModel::Undo()
{
    const EditRecord *record = history_.NextUndo();
    // No undo or redo while a record is open; the history is only stepped after Apply.
    if (open_)
        return Refuse("undo waits for the drag to end");
    if (record == nullptr)
        return Refuse("nothing to undo");
    Apply(record->before, record->columnsBefore, record->cursorBefore);
    message_ = "undo " + record->name;
    history_.Undone();
    return true;
}

bool EditModel::Redo()
{
    const EditRecord *record = history_.NextRedo();
    if (open_)
        return Refuse("redo waits for the drag to end");
    if (record == nullptr)
        return Refuse("nothing to redo");
    Apply(record->after, record->columnsAfter, record->cursorAfter);
    message_ = "redo " + record->name;
    history_.Redone();
    return true;
}

std::set<std::string> EditModel::TakeChangedTracks()
{
    // Hands over the names gathered so far and leaves the set empty.
    return std::exchange(changed_, {});
}

// ---------------------------------------------------------------- Keys of a track

void EditModel::SetKeys(TrackId track, std::vector<SyncKey> keys)
{
    // The sort is stable, so among keys on one position, the later one in the input is the one
    // kept.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const SyncKey &a, const SyncKey &b) { return a.position < b.position; });
    Track &changed = *tracks_[track];
    changed.ClearKeys();
    for (const SyncKey &key : keys)
        changed.SetKey(key); // in order: each goes at the end, a later one on the same position replaces
    changed.Place(time_);
    Changed(changed);
}

SyncKey EditModel::KeyAtRow(int32_t row, const PlacedKey &key) const
{
    // The position is recomputed from the played row; value and shape are copied from the placed
    // key.
    return {time_.PositionOf(row), key.value, key.type, key.tension, key.continuity, key.bias};
}

void EditModel::PutKey(TrackId track, const PlacedKey &key)
{
    Track &changed = *tracks_[track];
    changed.SetKey(KeyAtRow(key.playedRow, key));
    changed.Place(time_);
    Changed(changed);
}

bool EditModel::RemoveKeyAt(TrackId track, int32_t row)
{
    Track &changed = *tracks_[track];
    // Fails, marking nothing, when the row's position holds no key.
    if (!changed.DeleteKey(time_.PositionOf(row)))
        return false;
    changed.Place(time_);
    Changed(changed);
    return true;
}

void EditModel::Changed(const Track &track)
{
    changed_.insert(track.Name());
}

TrackId EditModel::NewTrack(const std::string &name)
{
    // Tracks are only appended, so each TrackId, which is the new index, stays valid while the
    // model lives.
    tracks_.push_back(std::make_unique<Track>(name));
    tracks_.back()->Place(time_);
    return TrackId(tracks_.size() - 1);
}
