/*
 * Turns key presses, prompt answers and each frame's tick into calls on the EditModel and on the
 * optional music player and link bridge, while keeping the play position, the status line and the
 * saved state. Frame runs the bridge first, because whether any demo is linked decides whether the
 * position comes from the demos or from the player; the loop range, the cursor following playback
 * and the autosave come after. Key offers each key to the number being typed before the command
 * table, and seeks the music when a command moved the cursor's row. Edits report through Edited,
 * which copies the model's Message into the status line.
 */
#include "tools/sync/Editor.h"

#include "tools/sync/DocumentFiles.h"
#include "tools/sync/LinkBridge.h"
#include "tools/sync/MusicPlayer.h"
#include "tools/sync/ViewFile.h"

#include <SDL_keyboard.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A TCB key's shape changes by this much a key press.
constexpr float kShapeStep = 0.1f;

// The character a key adds to a number being typed, or 0.
char NumberCharacter(SDL_Keycode key)
{
    // Keypad 0 is handled in the switch below because this range covers only keypad 1 to 9; for
    // example, SDLK_KP_4 gives '1' + 3 = '4'.
    if (key >= SDLK_0 && key <= SDLK_9)
        return char('0' + (key - SDLK_0));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return char('1' + (key - SDLK_KP_1));
    switch (key) {
    case SDLK_KP_0:
        return '0';
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
        return '.';
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return '-';
    default:
        return 0;
    }
}

// The whole text as a finite number.
bool ReadNumber(const std::string &text, float &number)
{
    // An empty text fails before strtof is called. The end check rejects trailing text, so "1.5x"
    // fails at the 'x'. isfinite rejects "inf", "nan" and overflowing input such as "1e99", which
    // strtof turns into infinity.
    if (text.empty())
        return false;
    char *end = nullptr;
    number = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(number);
}

} // namespace

Editor::Editor(EditModel &model, std::string path, const MusicData &music, MusicPlayer *player, LinkBridge *bridge)
    : model_(model), path_(std::move(path)), music_(music), player_(player), bridge_(bridge)
{
    // A stream takes the beat marks from its grid. A module keeps the defaults of 4 rows per beat
    // and 4 beats per bar until SetBeats is called.
    const TimeBase &time = model_.Time();
    if (time.Kind() == MusicKind::Stream)
        SetBeats(time.Grid().rowsPerBeat, time.Grid().beatsPerBar);
    // The opened state counts as saved, so Dirty starts false and the autosave clock starts from
    // this state.
    savedState_ = model_.StateId();
    autosave_.Saved(savedState_);
}

void Editor::SetBeats(uint32_t rowsPerBeat, uint32_t beatsPerBar)
{
    // A zero becomes 1, so the modulo in IsBeat and IsBar never divides by zero.
    rowsPerBeat_ = std::max(rowsPerBeat, 1u);
    beatsPerBar_ = std::max(beatsPerBar, 1u);
}

// ---------------------------------------------------------------- Rows

bool Editor::IsBeat(int32_t row) const
{
    const TimeBase &time = model_.Time();
    // For a module the count restarts at row 0 of each order, so with 4 rows per beat, rows 0, 4
    // and 8 of every order are beats. A grid counts the played row itself.
    const uint32_t counted = time.Kind() == MusicKind::Module ? time.PositionOf(row).row : uint32_t(row);
    return counted % rowsPerBeat_ == 0;
}

bool Editor::IsBar(int32_t row) const
{
    const TimeBase &time = model_.Time();
    const uint32_t counted = time.Kind() == MusicKind::Module ? time.PositionOf(row).row : uint32_t(row);
    // A bar is rowsPerBeat times beatsPerBar rows, for example 4 × 4 = 16.
    return counted % (rowsPerBeat_ * beatsPerBar_) == 0;
}

bool Editor::IsPatternStart(int32_t row) const
{
    const TimeBase &time = model_.Time();
    if (time.Kind() == MusicKind::Stream)
        return IsBar(row);
    // Row 0 is tested first, so Rows()[row - 1] is never read at index -1. Any later row starts a
    // pattern when its order differs from the previous row's.
    return row == 0 || time.Rows()[size_t(row)].order != time.Rows()[size_t(row) - 1].order;
}

int32_t Editor::PlayRow() const
{
    // The fractional position floors to its row and is clamped into the shown rows. With no rows,
    // the max keeps the upper bound at 0.
    return std::clamp(int32_t(std::floor(position_)), 0, std::max(model_.RowCount() - 1, 0));
}

// ---------------------------------------------------------------- Each frame

void Editor::Frame(double now)
{
    // Stored for SeekTo, which tells the bridge the time even when called from a key rather than
    // from a frame.
    now_ = now;
    if (bridge_ != nullptr)
        FollowDemos(now);
    if (!linked_)
        FollowPlayer();
    KeepLooping();
    // Playback moves the cursor only when nothing is selected and no key is being dragged, since
    // moving without extend would drop the selection. It calls the model directly, so this move
    // never seeks back.
    if (playing_ && !model_.Selection() && !model_.Dragging())
        model_.MoveCursorTo({PlayRow(), model_.Cursor().column}, false);
    Autosave(now);
}

void Editor::FollowDemos(double now)
{
    bridge_->Update(now, PlayRow());
    for (const std::string &line : bridge_->TakeLines())
        status_ = line;
    const bool linked = bridge_->LinkedCount() > 0;
    // This runs only when the link state changes. The player is first moved to the current row, so
    // when the editor takes playing back it resumes where the demos were.
    if (linked != linked_ && player_ != nullptr) {
        // The demos play the music while linked; the editor again when they are gone.
        player_->Seek(PlayRow());
        player_->SetPlaying(!linked && playing_);
    }
    linked_ = linked;
    if (!linked_)
        return;
    // Only while linked do the demos' pause requests and positions override the editor's own. Each
    // Take consumes its request.
    if (const std::optional<bool> paused = bridge_->TakePauseRequest())
        playing_ = !*paused;
    if (const std::optional<double> position = bridge_->TakePosition())
        position_ = *position;
}

void Editor::FollowPlayer()
{
    // The player's seconds go through the time base to a fractional played row.
    if (player_ != nullptr)
        position_ = model_.Time().PlayedRowAt(player_->Seconds());
}

void Editor::KeepLooping()
{
    // The loop ends at last + 1 exclusive: with last 12, position 12.5 keeps playing and 13.0
    // seeks back to first. A position before first also seeks to first.
    if (playing_ && loop_ && (position_ >= loop_->last + 1 || position_ < loop_->first))
        SeekTo(loop_->first);
}

void Editor::Autosave(double now)
{
    if (!autosave_.Due(now, model_.StateId()))
        return;
    const WriteOutcome written = WriteAutosave(path_, model_);
    // Only a successful write marks the state as written. On failure the status shows the error,
    // and Due is asked again on later frames.
    if (written.ok)
        autosave_.Written(model_.StateId());
    else
        status_ = "autosave: " + written.error;
}

// ---------------------------------------------------------------- The position

void Editor::SetPlaying(bool playing)
{
    playing_ = playing;
    // The bridge always hears the pause state. The player sounds only while no demo is linked,
    // because linked demos play the music themselves.
    if (bridge_ != nullptr)
        bridge_->SetPaused(!playing);
    if (player_ != nullptr)
        player_->SetPlaying(playing && !linked_);
    status_ = playing ? "playing" : "paused";
}

void Editor::SeekTo(int32_t row)
{
    // The row is clamped as in PlayRow, then given to both the player and the bridge.
    row = std::clamp(row, 0, std::max(model_.RowCount() - 1, 0));
    position_ = row;
    if (player_ != nullptr)
        player_->Seek(row);
    if (bridge_ != nullptr)
        bridge_->Seek(row, now_);
}

void Editor::MoveCursorTo(Cell cell, bool extend)
{
    const int32_t before = model_.Cursor().row;
    model_.MoveCursorTo(cell, extend);
    // A move within the same row, such as a column change, does not restart the music at that row.
    if (model_.Cursor().row != before)
        SeekTo(model_.Cursor().row);
}

void Editor::MoveRow(int32_t row)
{
    MoveCursorTo({row, model_.Cursor().column}, false);
}

void Editor::Jump(std::optional<int32_t> row, const char *none)
{
    if (row)
        MoveRow(*row);
    else
        status_ = none;
}

// ---------------------------------------------------------------- Keys

void Editor::Key(SDL_Keycode key, uint16_t modifiers)
{
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    // A key taken by number typing never reaches the command table.
    if (EntryKey(key, ctrl, alt))
        return;
    // The row is recorded before the command, so a command that moves the cursor (PageDown, Home,
    // MoveBlock) also seeks. A key no command takes skips the seek.
    const int32_t row = model_.Cursor().row;
    if (!Command(key, ctrl, shift, alt))
        return;
    if (model_.Cursor().row != row)
        SeekTo(model_.Cursor().row);
}

bool Editor::EntryKey(SDL_Keycode key, bool ctrl, bool alt)
{
    // With Ctrl or Alt held, a digit or minus is not typed, so those combinations stay free for
    // commands.
    const char character = ctrl || alt ? 0 : NumberCharacter(key);
    if (character != 0) {
        entry_ += character;
        return true;
    }
    // Enter, Backspace and Escape act on the typing only while something has been typed; otherwise
    // they fall through to Command.
    if (entry_.empty())
        return false;
    float value = 0.0f;
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (ReadNumber(entry_, value)) {
            // SetValue's result is not checked; Edited shows the model's message either way: the
            // edit's name, or why nothing changed.
            model_.SetValue(value);
            Edited();
        } else {
            status_ = entry_ + " is not a number";
        }
        entry_.clear();
        return true;
    case SDLK_BACKSPACE:
        // entry_ is non-empty here. Once it empties, later keys go to the commands again.
        entry_.pop_back();
        return true;
    case SDLK_ESCAPE:
        entry_.clear();
        return true;
    default:
        entry_.clear(); // another key ends the typing and does what it does
        return false;
    }
}

void Editor::Edited()
{
    status_ = model_.Message();
}

bool Editor::Command(SDL_Keycode key, bool ctrl, bool shift, bool alt)
{
    // Target, page and cursor are read once, before any command changes them. page is one bar of
    // rows, for example 16 with 4 rows per beat and 4 beats per bar.
    const Block target = model_.Target();
    const int32_t page = int32_t(rowsPerBeat_ * beatsPerBar_);
    const Cell cursor = model_.Cursor();
    // The lambda drops the edit's result and reports the key as handled even when the model
    // refused. Key then still compares rows and seeks if the cursor moved.
    const auto edit = [this](bool) {
        Edited();
        return true;
    };
    switch (key) {
    case SDLK_UP:
    case SDLK_DOWN: {
        const int direction = key == SDLK_UP ? -1 : 1;
        // Alt jumps to the nearest key in the column, and the column count check avoids asking
        // when there are no columns. Ctrl+Shift resizes the target by one row, so a 4-row block
        // becomes 5 with Down or 3 with Up. Ctrl alone moves the block's keys one row.
        if (alt)
            Jump(model_.ColumnCount() > 0 ? model_.NearestKeyRow(cursor.column, cursor.row, direction) : std::nullopt,
                 "no key further in this track");
        else if (ctrl && shift)
            return edit(model_.StretchBlock(target.Rows() + direction));
        else if (ctrl)
            return edit(model_.MoveBlock(direction));
        else
            model_.MoveRows(direction, shift);
        return true;
    }
    case SDLK_LEFT:
    case SDLK_RIGHT:
        // Ctrl+Left or Ctrl+Right moves the track itself one column; without Ctrl only the cursor
        // moves.
        if (ctrl)
            return edit(model_.MoveTrack(cursor.column, key == SDLK_LEFT ? -1 : 1));
        model_.MoveColumns(key == SDLK_LEFT ? -1 : 1, shift);
        return true;
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN: {
        const int direction = key == SDLK_PAGEUP ? -1 : 1;
        if (alt) {
            Jump(model_.NearestBookmark(cursor.row, direction), "no bookmark further");
        } else if (ctrl) {
            // The do-while always steps at least one row, then stops at the next order start, at
            // row 0 or at RowCount. MoveRow leaves keeping the cursor on the grid to the model.
            int32_t row = cursor.row;
            do
                row += direction;
            while (row > 0 && row < model_.RowCount() && !IsPatternStart(row));
            MoveRow(row);
        } else {
            model_.MoveRows(direction * page, shift);
        }
        return true;
    }
    case SDLK_HOME:
    case SDLK_END:
        // Shift with Home or End extends the selection to the first or last row.
        model_.MoveCursorTo({key == SDLK_HOME ? 0 : model_.RowCount() - 1, cursor.column}, shift);
        return true;
    case SDLK_DELETE:
        // Ctrl+Delete removes the target's rows from every track; plain Delete removes only its
        // keys.
        return edit(ctrl ? model_.DeleteRows(target.firstRow, target.Rows()) : model_.DeleteKeys());
    case SDLK_INSERT:
        return edit(model_.InsertRows(target.firstRow, target.Rows()));
    case SDLK_SPACE:
        SetPlaying(!playing_);
        return true;
    case SDLK_ESCAPE:
        model_.ClearSelection();
        return true;
    case SDLK_F2:
        prompt_ = Prompt::RenameTrack;
        return true;
    default:
        break;
    }
    // Ctrl letters are looked up first, and unknown ones return false without reaching the plain
    // letters. So Ctrl+C copies while C alone changes continuity.
    if (ctrl) {
        switch (key) {
        case SDLK_s:
            Save();
            return true;
        case SDLK_z:
            // Both Ctrl+Shift+Z and Ctrl+Y redo.
            return edit(shift ? model_.Redo() : model_.Undo());
        case SDLK_y:
            return edit(model_.Redo());
        case SDLK_c:
            clipboard_ = model_.Copy();
            // Copying is not an edit and leaves no model message, so the count is reported here.
            status_ = "copied " + std::to_string(clipboard_.keys.size()) + " keys";
            return true;
        case SDLK_x:
            return edit(model_.Cut(clipboard_));
        case SDLK_v:
            return edit(model_.Paste(clipboard_));
        case SDLK_n:
            prompt_ = Prompt::AddTrack;
            return true;
        case SDLK_d:
            return edit(model_.RemoveTrack(cursor.column));
        default:
            return false;
        }
    }
    // Shift reverses the step: T adds 0.1 to tension and Shift+T subtracts 0.1.
    const float sign = shift ? -1.0f : 1.0f;
    switch (key) {
    case SDLK_i:
        return edit(model_.CycleType());
    case SDLK_t:
        return edit(model_.ChangeShape(Shape::Tension, sign * kShapeStep));
    case SDLK_c:
        return edit(model_.ChangeShape(Shape::Continuity, sign * kShapeStep));
    case SDLK_b:
        return edit(model_.ChangeShape(Shape::Bias, sign * kShapeStep));
    case SDLK_k:
        model_.ToggleBookmark(cursor.row);
        return true;
    case SDLK_f:
        // Shift+F unfolds every group, iterating a copy of the folded set rather than the model's
        // own set while fold states change.
        if (shift)
            for (const std::string &group : std::set<std::string, std::less<>>(model_.FoldedGroups()))
                model_.SetFolded(group, false);
        else if (model_.ColumnCount() > 0)
            model_.SetFolded(model_.GroupOf(cursor.column), true);
        return true;
    case SDLK_l:
        // A loop needs at least two rows, so a one-row target or Shift clears it. Targeting rows 8
        // to 15 loops until position 16.0.
        if (shift || target.Rows() < 2)
            loop_.reset();
        else
            loop_ = LoopRange{target.firstRow, target.lastRow};
        status_ = loop_ ? "loop set" : "no loop";
        return true;
    case SDLK_a:
        // A and M only open a prompt; Answer later applies the number.
        prompt_ = Prompt::AddToValues;
        return true;
    case SDLK_m:
        prompt_ = Prompt::ScaleValues;
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- Prompts

void Editor::Answer(Prompt prompt, const std::string &text)
{
    // The prompt closes first, so it is closed even when the answer is rejected.
    prompt_ = Prompt::None;
    float number = 0.0f;
    // Every answer is parsed, but only the two numeric prompts use the number; names go to the
    // model as typed.
    const bool numeric = ReadNumber(text, number);
    switch (prompt) {
    case Prompt::AddTrack:
        model_.AddTrack(text);
        break;
    case Prompt::RenameTrack:
        model_.RenameTrack(model_.Cursor().column, text);
        break;
    case Prompt::AddToValues:
    case Prompt::ScaleValues:
        // A rejected number returns before Edited, so the status keeps this error instead of the
        // model's last message.
        if (!numeric) {
            status_ = text + " is not a number";
            return;
        }
        if (prompt == Prompt::AddToValues)
            model_.AddToValues(number);
        else
            model_.ScaleValues(number);
        break;
    case Prompt::None:
        return;
    }
    Edited();
}

// ---------------------------------------------------------------- Files

bool Editor::Save()
{
    const WriteOutcome written = SaveDocument(path_, model_);
    if (!written.ok) {
        status_ = "not saved: " + written.error;
        return false;
    }
    // The state counts as saved only after a successful write: Dirty turns false and the autosave
    // clock restarts. After a failure savedState_ is kept, so Dirty stays true.
    savedState_ = model_.StateId();
    autosave_.Saved(savedState_);
    WriteView(path_, model_);
    status_ = "saved " + path_;
    return true;
}

void Editor::Close()
{
    // The view file is written on every close. The autosave is written only when there are unsaved
    // changes, and the outcome goes to stderr because the window is closing.
    WriteView(path_, model_);
    if (!Dirty())
        return;
    const WriteOutcome written = WriteAutosave(path_, model_);
    std::fprintf(stderr, "veltra-sync: %s\n",
                 written.ok ? ("changes not saved are kept in " + AutosavePath(path_) +
                               ": veltra-sync " + path_ + " --recover opens them")
                                  .c_str()
                            : ("changes not saved are lost: " + written.error).c_str());
}
