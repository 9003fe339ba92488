// The sync editor's model, without a display: the document (the music's
// played rows, the tracks and their keys), the columns the tracks are shown
// in, the cursor and the selected block, and every edit with its undo.
//
// Keys are edited on played rows: a cell is a played row of one column, and
// a key set there sits at that row's order:row (or grid row). Keys at
// positions the music never plays are kept as they are by every edit and
// never shown. Each edit is one undo record; edits that change nothing are
// not recorded and say why in Message().
#pragma once

#include "sync/Document.h"
#include "tools/sync/EditHistory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kNoColumn = ~size_t(0);

// Rows a stream's grid shows when the music's length is not known.
constexpr int32_t kDefaultGridRows = 4096;

// A rectangle of cells, its first and last rows and columns included.
struct Block {
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    size_t firstColumn = 0;
    size_t lastColumn = 0;

    int32_t Rows() const { return lastRow - firstRow + 1; }
    bool operator==(const Block &) const = default;
};

// Keys copied from a block: each at its row and its column (counted over the
// block's shown columns) from the block's first cell.
struct ClipKey {
    int32_t row = 0;
    size_t column = 0;
    PlacedKey key; // its playedRow unused
};
struct Clipboard {
    int32_t rows = 0;
    size_t columns = 0;
    std::vector<ClipKey> keys;
};

// A TCB key's three shape parameters.
enum class Shape { Tension, Continuity, Bias };

class EditModel {
public:
    // The document's tracks become the columns, in the file's order (by name).
    explicit EditModel(SyncDocument document);
    ~EditModel();
    EditModel(const EditModel &) = delete;
    EditModel &operator=(const EditModel &) = delete;

    // ---- The document

    const MusicIdentity &Music() const { return music_; }
    const TimeBase &Time() const { return time_; }
    // The rows shown: a module's played rows; a grid's rows for the music's
    // length (SetGridRows), and always past the last key.
    int32_t RowCount() const;
    void SetGridRows(int32_t rows) { gridRows_ = rows; }

    size_t ColumnCount() const { return columns_.size(); }
    const Track &Column(size_t column) const { return *tracks_[columns_[column]]; }
    // The column of the track of that name, or kNoColumn.
    size_t FindColumn(std::string_view name) const;
    // The key on a cell, or null.
    const PlacedKey *KeyAt(size_t column, int32_t row) const;
    // The nearest key row after (direction 1) or before (-1) the row in the
    // column.
    std::optional<int32_t> NearestKeyRow(size_t column, int32_t row, int direction) const;
    size_t KeyCount() const;
    // The document as its file is written: the columns' tracks.
    SyncDocument MakeDocument() const;

    // The columns named first, in that order, then the others as they were;
    // names of no column are passed over. Not an edit: for a model just
    // opened (tools/sync/ViewFile.h).
    void Arrange(const std::vector<std::string> &names);

    // ---- Groups (the text before a track name's last colon), folded or not;
    // a view setting, not an edit. A folded group's columns are not shown and
    // no edit reaches them but the whole-document ones (inserting and
    // deleting rows).

    std::string_view GroupOf(size_t column) const { return Column(column).Group(); }
    bool IsFolded(std::string_view group) const;
    void SetFolded(std::string_view group, bool folded);
    const std::set<std::string, std::less<>> &FoldedGroups() const { return folded_; }
    bool IsShown(size_t column) const;

    // ---- Bookmarks: played rows marked to jump to; a view setting.

    void ToggleBookmark(int32_t row);
    const std::set<int32_t> &Bookmarks() const { return bookmarks_; }
    std::optional<int32_t> NearestBookmark(int32_t row, int direction) const;

    // ---- The cursor and the selected block

    Cell Cursor() const { return cursor_.cursor; }
    // Moves the cursor to the cell (kept on the grid and on a shown column);
    // extend keeps the block's other corner where the cursor was, else the
    // selection is dropped.
    void MoveCursorTo(Cell cell, bool extend);
    void MoveRows(int32_t delta, bool extend);
    // By shown columns.
    void MoveColumns(int delta, bool extend);
    void SelectBlock(const Block &block);
    void ClearSelection() { cursor_.anchor.reset(); }
    std::optional<Block> Selection() const;
    // What block edits work on: the selection, or the cursor's cell.
    Block Target() const;

    // ---- Edits

    // The key on the cursor's cell: its value set (its type kept), or made
    // (of the type of the key before it in its track, else linear).
    bool SetValue(float value);
    bool DeleteKeys();
    // Each key's type: step, linear, smooth, ramp, TCB and round again.
    bool CycleType();
    // Adds delta to a shape parameter of each TCB key (kept from -1 to 1).
    bool ChangeShape(Shape shape, float delta);
    bool AddToValues(float delta);
    bool ScaleValues(float factor);

    Clipboard Copy() const;
    bool Cut(Clipboard &clipboard);
    // The keys at the cursor, over shown columns from its column; the keys
    // that were in the pasted rows of those columns go.
    bool Paste(const Clipboard &clipboard);
    // The block's keys rows later (earlier when negative), over the keys
    // there; the selection moves with them.
    bool MoveBlock(int32_t rows);
    // The block's keys spread over rows rows from its first row (fewer:
    // squeezed, where two keys meet the later stays); the selection takes
    // the new height.
    bool StretchBlock(int32_t rows);

    // Across every track, shown or folded: count rows inserted at the row,
    // each key from there on count rows later; or the rows deleted with
    // their keys, each key after them count rows earlier. Refused when a key
    // would move past the last row.
    bool InsertRows(int32_t row, int32_t count);
    bool DeleteRows(int32_t row, int32_t count);

    // A new empty track: after its group's columns, else after the cursor's
    // column; the cursor moves onto it.
    bool AddTrack(const std::string &name);
    bool RenameTrack(size_t column, const std::string &name);
    // One column to the left (-1) or right (1).
    bool MoveTrack(size_t column, int direction);
    bool RemoveTrack(size_t column);
    // A track a linked demo asks for and the editor does not have, with the
    // demo's keys, after its group's columns or at the end.
    bool AdoptTrack(const std::string &name, const std::vector<SyncKey> &keys);

    // A key dragged (in the curve view, or its shape by a slider): one edit
    // from BeginDrag to EndDrag. Each DragTo puts the key, as it was when
    // the drag began, at the row and with the value and shape given, over
    // the key there if any; keys passed over on the way are not touched.
    bool BeginDrag(size_t column, int32_t row);
    void DragTo(const PlacedKey &key);
    void EndDrag();
    bool Dragging() const { return drag_.has_value(); }

    bool Undo();
    bool Redo();
    size_t HistorySize() const { return history_.Size(); }

    // What the last edit, undo or redo said: its name, or why nothing changed.
    const std::string &Message() const { return message_; }
    // The same whenever the document is as it was: for "changed since saved".
    uint64_t StateId() const { return history_.StateId(); }
    // The names of the tracks whose keys changed or which came or went since
    // the last call.
    std::set<std::string> TakeChangedTracks();

private:
    struct Drag {
        size_t column;
        PlacedKey from;
    };
    using KeyEdit = std::function<void(int32_t row, SyncKey &key)>;

    // Edit records: Begin, Touch each track before changing it (and the
    // column order), Commit.
    void Begin(const char *name);
    void Touch(TrackId track);
    void TouchColumns();
    // False, with the record dropped, when nothing changed.
    bool Commit();
    bool Refuse(const std::string &why);
    void Apply(const std::vector<TrackKeys> &keys, const std::optional<std::vector<TrackId>> &columns,
               const CursorState &cursor);

    TrackId TrackOf(size_t column) const { return columns_[column]; }
    // The track's keys replaced and placed on the time base.
    void SetKeys(TrackId track, std::vector<SyncKey> keys);
    void PutKey(TrackId track, const PlacedKey &key);
    bool RemoveKeyAt(TrackId track, int32_t row);
    // Each key of the track on a played row from first to last, changed in place.
    void EditKeysIn(size_t column, int32_t first, int32_t last, const KeyEdit &edit);
    // The shown columns of a block, in order.
    std::vector<size_t> ShownColumns(const Block &block) const;
    // One edit record named name that changes every key of the target block
    // in place; refused with why when no key changed.
    bool EditTargetKeys(const char *name, const KeyEdit &edit, const char *why);
    // Moves keys of the track: those on rows first to last go to row(r); the
    // keys already on their new rows are replaced.
    void RemapKeys(TrackId track, int32_t first, int32_t last, const std::function<int32_t(int32_t)> &row);
    // The last row any column has a key on; -1 without keys.
    int32_t LastKeyRow() const;
    SyncKey KeyAtRow(int32_t row, const PlacedKey &key) const;
    // The column after the group's last, or kNoColumn.
    size_t AfterGroup(std::string_view group) const;
    bool CheckNewName(const std::string &name);
    void InsertColumn(size_t at, TrackId track);
    TrackId NewTrack(const std::string &name);
    void Changed(const Track &track);
    Cell Clamped(Cell cell) const;

    MusicIdentity music_;
    TimeBase time_;
    int32_t gridRows_ = kDefaultGridRows;
    std::vector<std::unique_ptr<Track>> tracks_;
    std::vector<TrackId> columns_;
    std::set<std::string, std::less<>> folded_;
    std::set<int32_t> bookmarks_;
    CursorState cursor_;
    EditHistory history_;
    std::optional<EditRecord> open_;
    std::optional<Drag> drag_;
    std::string message_;
    std::set<std::string> changed_;
};
