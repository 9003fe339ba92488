// Edits of single keys and of the keys in the target block, in place: value,
// type, shape, deletion, and a key dragged.
#include "tools/sync/EditModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Cycles Step, Linear, Smooth, Ramp, Tcb and back to Step; the return after the switch also
// answers any value outside the enum.
KeyType NextType(KeyType type)
{
    switch (type) {
    case KeyType::Step:
        return KeyType::Linear;
    case KeyType::Linear:
        return KeyType::Smooth;
    case KeyType::Smooth:
        return KeyType::Ramp;
    case KeyType::Ramp:
        return KeyType::Tcb;
    case KeyType::Tcb:
        break;
    }
    return KeyType::Step;
}

// Returns a reference so that the caller reads and writes the chosen parameter in place; Bias, and
// any value outside the switch, give bias.
float &ShapeOf(SyncKey &key, Shape shape)
{
    switch (shape) {
    case Shape::Tension:
        return key.tension;
    case Shape::Continuity:
        return key.continuity;
    case Shape::Bias:
        break;
    }
    return key.bias;
}

// The value, or the old one when the new is not a number the file can hold.
float Finite(float value, float old)
{
    return std::isfinite(value) ? value : old;
}

} // namespace

// Works on a copy of the track's keys and skips keys whose position maps to no row (kUnreachable)
// or lies outside first..last. Only when at least one key was edited is the track touched and
// replaced, so an edit that matches nothing leaves it as it was.
void EditModel::EditKeysIn(size_t column, int32_t first, int32_t last, const KeyEdit &edit)
{
    const TrackId track = TrackOf(column);
    std::vector<SyncKey> keys = tracks_[track]->Keys();
    bool any = false;
    for (SyncKey &key : keys) {
        const int32_t row = time_.IndexOf(key.position);
        if (row == kUnreachable || row < first || row > last)
            continue;
        edit(row, key);
        any = true;
    }
    if (!any)
        return;
    Touch(track);
    SetKeys(track, std::move(keys));
}

bool EditModel::SetValue(float value)
{
    const Cell cell = cursor_.cursor;
    if (columns_.empty() || !IsShown(cell.column))
        return Refuse("no track here: add one first");
    if (!std::isfinite(value))
        return Refuse("a key's value is a finite number");
    const PlacedKey *old = KeyAt(cell.column, cell.row);
    PlacedKey key;
    if (old != nullptr) {
        key = *old;
    } else {
        // A new key takes the type of the key NearestKeyRow finds before the cursor: a Step key at
        // row 8 makes a new key at row 12 Step. With no such key it is Linear.
        const std::optional<int32_t> before = NearestKeyRow(cell.column, cell.row, -1);
        key.type = before ? KeyAt(cell.column, *before)->type : KeyType::Linear;
    }
    key.playedRow = cell.row;
    key.value = value;
    // Begin and Commit bracket the change, and the method returns what Commit returns.
    Begin("set key");
    Touch(TrackOf(cell.column));
    PutKey(TrackOf(cell.column), key);
    return Commit();
}

bool EditModel::DeleteKeys()
{
    const Block block = Target();
    Begin("delete keys");
    for (size_t column : ShownColumns(block)) {
        const TrackId track = TrackOf(column);
        std::vector<SyncKey> keys = tracks_[track]->Keys();
        const size_t before = keys.size();
        std::erase_if(keys, [&](const SyncKey &key) {
            const int32_t row = time_.IndexOf(key.position);
            return row != kUnreachable && row >= block.firstRow && row <= block.lastRow;
        });
        if (keys.size() == before)
            continue;
        Touch(track);
        SetKeys(track, std::move(keys));
    }
    // When Commit returns false, Refuse gives the reason instead.
    return Commit() || Refuse("no key to delete here");
}

bool EditModel::EditTargetKeys(const char *name, const KeyEdit &edit, const char *why)
{
    const Block block = Target();
    Begin(name);
    for (size_t column : ShownColumns(block))
        EditKeysIn(column, block.firstRow, block.lastRow, edit);
    return Commit() || Refuse(why);
}

bool EditModel::CycleType()
{
    return EditTargetKeys(
        "key type", [](int32_t, SyncKey &key) { key.type = NextType(key.type); }, "no key here to change the type of");
}

bool EditModel::ChangeShape(Shape shape, float delta)
{
    return EditTargetKeys(
        shape == Shape::Tension ? "tension" : shape == Shape::Continuity ? "continuity" : "bias",
        [&](int32_t, SyncKey &key) {
            // Only TCB keys take a shape edit; other keys pass through unchanged. The result stays
            // in -1..1: a tension of 0.9 plus 0.25 becomes 1.
            if (key.type == KeyType::Tcb)
                ShapeOf(key, shape) = std::clamp(ShapeOf(key, shape) + delta, -1.0f, 1.0f);
        },
        "no TCB key here to shape (a key becomes TCB by its type)");
}

bool EditModel::AddToValues(float delta)
{
    // Finite keeps the old value when the sum is not finite: 3e38 plus 1e38 overflows to infinity,
    // so the key keeps 3e38.
    return EditTargetKeys(
        "add to values", [&](int32_t, SyncKey &key) { key.value = Finite(key.value + delta, key.value); },
        "no key here to add to");
}

bool EditModel::ScaleValues(float factor)
{
    return EditTargetKeys(
        "scale values", [&](int32_t, SyncKey &key) { key.value = Finite(key.value * factor, key.value); },
        "no key here to scale");
}

// ---------------------------------------------------------------- Dragging

bool EditModel::BeginDrag(size_t column, int32_t row)
{
    // An open edit blocks the drag, so that BeginDrag never opens a second edit inside another.
    if (open_)
        return Refuse("a drag is under way");
    if (column >= columns_.size() || !IsShown(column))
        return Refuse("no track here");
    const PlacedKey *key = KeyAt(column, row);
    if (key == nullptr)
        return Refuse("no key here to drag");
    Begin("drag key");
    Touch(TrackOf(column));
    drag_ = Drag{column, *key};
    return true;
}

void EditModel::DragTo(const PlacedKey &key)
{
    if (!drag_ || !std::isfinite(key.value))
        return;
    const TrackId track = TrackOf(drag_->column);
    // Each step starts again from the keys saved when the edit began and removes the key at its
    // first row. A drag from row 4 through 6 to 9 therefore leaves one key at row 9, not a trail.
    SetKeys(track, open_->before.front().keys);
    RemoveKeyAt(track, drag_->from.playedRow);
    PlacedKey moved = key;
    // The row is clamped to 0..RowCount()-1; with no rows the max keeps the range at 0..0.
    moved.playedRow = std::clamp(key.playedRow, 0, std::max(RowCount() - 1, 0));
    moved.tension = std::clamp(moved.tension, -1.0f, 1.0f);
    moved.continuity = std::clamp(moved.continuity, -1.0f, 1.0f);
    moved.bias = std::clamp(moved.bias, -1.0f, 1.0f);
    PutKey(track, moved);
    // The cursor follows the dragged key, and the nullopt clears any selection.
    cursor_ = {{moved.playedRow, drag_->column}, std::nullopt};
}

void EditModel::EndDrag()
{
    if (!drag_)
        return;
    // The drag is cleared before Commit closes the edit that BeginDrag opened.
    drag_.reset();
    Commit();
}
