// The sync editor's state around its model, without drawing: the play
// position and who plays (the editor itself, or the linked demos), the
// keyboard's commands, the number being typed, the clipboard, the loop
// range, saving and the autosave. The window (EditorWindow) draws it and
// passes on what the mouse does; main.cpp passes on the keys.
#pragma once

#include "tools/sync/Autosave.h"
#include "tools/sync/EditModel.h"
#include "tools/sync/MusicData.h"

#include <SDL_keycode.h>

#include <cstdint>
#include <optional>
#include <string>

class LinkBridge;
class MusicPlayer;

// A popup the window opens for a name or a number.
enum class Prompt { None, AddTrack, RenameTrack, AddToValues, ScaleValues };

struct LoopRange {
    int32_t first = 0;
    int32_t last = 0;
};

class Editor {
public:
    // The music's data outlives the editor, as the player that reads it
    // does; player and bridge may be null (no sound, no link).
    Editor(EditModel &model, std::string path, const MusicData &music, MusicPlayer *player, LinkBridge *bridge);

    EditModel &Model() { return model_; }
    const EditModel &Model() const { return model_; }
    const MusicData &Music() const { return music_; }
    const std::string &Path() const { return path_; }
    LinkBridge *Bridge() const { return bridge_; }

    // ---- Each frame

    // The position from the player or the demos, the loop, the cursor
    // following the music, the link's exchange and the autosave.
    void Frame(double now);

    // ---- Keys

    // A key pressed (SDL's key and modifiers). Typing a number collects it
    // until Enter sets it on the cursor's cell.
    void Key(SDL_Keycode key, uint16_t modifiers);
    const std::string &Entry() const { return entry_; }

    // ---- The position

    bool Playing() const { return playing_; }
    void SetPlaying(bool playing);
    // The played row heard now, with its fraction.
    double Position() const { return position_; }
    int32_t PlayRow() const;
    // The cursor moved to the row by the user: the music and the demos go there.
    void SeekTo(int32_t row);
    void MoveCursorTo(Cell cell, bool extend);
    const std::optional<LoopRange> &Loop() const { return loop_; }

    // Beats and bars on the rows: a grid's, or for a module its rows from 0
    // of each order counted in beats of rowsPerBeat rows.
    void SetBeats(uint32_t rowsPerBeat, uint32_t beatsPerBar);
    bool IsBeat(int32_t row) const;
    bool IsBar(int32_t row) const;
    // A module's first row of an order (a grid's first row of a bar).
    bool IsPatternStart(int32_t row) const;

    // ---- Prompts the window shows, and their answers

    Prompt PendingPrompt() const { return prompt_; }
    void ClosePrompt() { prompt_ = Prompt::None; }
    void Answer(Prompt prompt, const std::string &text);

    // ---- Files

    bool Save();
    // Before the window closes: changes not saved go to the autosave.
    void Close();
    bool Dirty() const { return model_.StateId() != savedState_; }

    // The line under the grid: what happened last.
    const std::string &Status() const { return status_; }
    void Tell(const std::string &line) { status_ = line; }

private:
    bool Command(SDL_Keycode key, bool ctrl, bool shift, bool alt);
    bool EntryKey(SDL_Keycode key, bool ctrl, bool alt);
    void MoveRow(int32_t row);
    void Jump(std::optional<int32_t> row, const char *none);
    void FollowDemos(double now);
    void FollowPlayer();
    void KeepLooping();
    void Autosave(double now);
    // The model's edit: its message to the status.
    void Edited();

    EditModel &model_;
    std::string path_;
    const MusicData &music_;
    MusicPlayer *player_;
    LinkBridge *bridge_;
    bool playing_ = false;
    bool linked_ = false;
    double position_ = 0.0;
    double now_ = 0.0;
    std::string entry_;
    Clipboard clipboard_;
    std::optional<LoopRange> loop_;
    uint32_t rowsPerBeat_ = 4;
    uint32_t beatsPerBar_ = 4;
    Prompt prompt_ = Prompt::None;
    AutosaveClock autosave_;
    uint64_t savedState_ = 0;
    std::string status_;
};
