// Edits of the tracks themselves: added, renamed, moved, removed, and a
// track a linked demo asks for taken in.
#include "tools/sync/EditModel.h"

#include <algorithm>

// Add, rename and adopt all check a name here. The name must pass IsTrackName, and no column may
// already carry it. On either failure, what Refuse returns is passed back.
bool EditModel::CheckNewName(const std::string &name)
{
    if (!IsTrackName(name))
        return Refuse("a track's name is 1 to " + std::to_string(kMostTrackNameBytes) +
                      " printable characters, without a space at either end");
    if (FindColumn(name) != kNoColumn)
        return Refuse("there is a track " + name + " already");
    return true;
}

// The scan runs from the last column backwards, so a new track lands after its group's last
// column. Example: with columns a:x, b:y, a:z and group a, the result is 3. An empty group, or a
// group with no column, gives kNoColumn.
size_t EditModel::AfterGroup(std::string_view group) const
{
    if (!group.empty())
        for (size_t column = columns_.size(); column-- > 0;)
            if (GroupOf(column) == group)
                return column + 1;
    return kNoColumn;
}

void EditModel::InsertColumn(size_t at, TrackId track)
{
    // Example: inserting at 2 with the cursor on column 3 moves the cursor to 4. When the new
    // column is the only one, the cursor keeps 0 and so lands on it.
    columns_.insert(columns_.begin() + std::ptrdiff_t(at), track);
    Changed(*tracks_[track]);
    // The cursor and the selection stay on their tracks.
    if (columns_.size() > 1 && cursor_.cursor.column >= at)
        ++cursor_.cursor.column;
    if (cursor_.anchor && cursor_.anchor->column >= at)
        ++cursor_.anchor->column;
}

bool EditModel::AddTrack(const std::string &name)
{
    if (!CheckNewName(name))
        return false;
    Begin("add track");
    TouchColumns();
    const TrackId track = NewTrack(name);
    // A grouped track joins its group. Otherwise it goes right after the cursor, or at 0 when
    // there are no columns.
    size_t at = AfterGroup(tracks_[track]->Group());
    if (at == kNoColumn)
        at = columns_.empty() ? 0 : cursor_.cursor.column + 1;
    InsertColumn(at, track);
    SetFolded(tracks_[track]->Group(), false);
    // The cursor moves onto the new track, and any selection is dropped.
    cursor_ = {{cursor_.cursor.row, at}, std::nullopt};
    return Commit();
}

bool EditModel::RenameTrack(size_t column, const std::string &name)
{
    if (column >= columns_.size())
        return Refuse("no track to rename");
    if (Column(column).Name() == name)
        return Refuse("rename: the track has that name");
    if (!CheckNewName(name))
        return false;
    Begin("rename track");
    TouchColumns();
    // A rename makes a new track that takes over the old one's keys in the same column. The old
    // track is reported as changed and leaves the columns.
    const TrackId old = TrackOf(column);
    const TrackId track = NewTrack(name);
    SetKeys(track, tracks_[old]->Keys());
    Changed(*tracks_[old]);
    columns_[column] = track;
    SetFolded(tracks_[track]->Group(), false);
    return Commit();
}

bool EditModel::MoveTrack(size_t column, int direction)
{
    // For column 0 moving left, size_t(-1) wraps to a huge index. The bound check below then
    // refuses it just as it refuses the last column moving right.
    const size_t other = column + (direction < 0 ? size_t(-1) : 1);
    if (column >= columns_.size() || other >= columns_.size())
        return Refuse("the track is at the end already");
    Begin("move track");
    TouchColumns();
    std::swap(columns_[column], columns_[other]);
    // Only a cursor on the moved track follows it, and only then is the selection dropped.
    if (cursor_.cursor.column == column)
        cursor_ = {{cursor_.cursor.row, other}, std::nullopt};
    return Commit();
}

bool EditModel::RemoveTrack(size_t column)
{
    if (column >= columns_.size())
        return Refuse("no track to remove");
    Begin("remove track");
    TouchColumns();
    // Changed is called before the erase, while Column(column) still gives the removed track. The
    // cursor then goes through Clamped, because the removed column may have been the last.
    Changed(Column(column));
    columns_.erase(columns_.begin() + std::ptrdiff_t(column));
    cursor_ = {Clamped(cursor_.cursor), std::nullopt};
    return Commit();
}

bool EditModel::AdoptTrack(const std::string &name, const std::vector<SyncKey> &keys)
{
    // Nothing is taken in while open_ is set.
    if (open_)
        return Refuse("a drag is under way");
    if (!CheckNewName(name))
        return false;
    Begin("track asked for by a demo");
    TouchColumns();
    const TrackId track = NewTrack(name);
    SetKeys(track, keys);
    const size_t at = AfterGroup(tracks_[track]->Group());
    // Unlike AddTrack, an ungrouped adopted track goes last rather than after the cursor. The
    // cursor only shifts as InsertColumn moves it.
    InsertColumn(at == kNoColumn ? columns_.size() : at, track);
    return Commit();
}
