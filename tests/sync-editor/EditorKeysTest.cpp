// The editor's keyboard without a window: each key's command on the model,
// the number typed into a key, the prompts' answers, the loop and the save.
#include "EditorTestSupport.h"
#include "support/TempDir.h"
#include "sync/SyncFile.h"
#include "tools/sync/Editor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Empty music, so the editor has nothing to play.
const MusicData kNoMusic;

// One key press with its SDL modifier mask; zero means no modifiers.
struct Press {
    SDL_Keycode key;
    uint16_t modifiers = 0;
};

// Two tracks on orders 0 to 3 of 32 rows: a with a linear key at 0:0 and a
// TCB key at 0:8, b with a step key at 0:4.
std::unique_ptr<EditModel> Model()
{
    // Four orders of 32 rows at 0.1 s a row make 128 rows, rows 0 to 127, and 12.8 s of music.
    SyncDocument document = MakeDocument(
        ModuleRows({0, 1, 2, 3}, 32, 0.1),
        {{"a", {ModuleKey(0, 0, 1), {{0, 8, 1}, 2, KeyType::Tcb, 0, 0, 0}}}, {"b", {ModuleKey(0, 4, 3, KeyType::Step)}}});
    document.music = {MusicKind::Module, "tune.mod", 4, 12.8};
    return std::make_unique<EditModel>(std::move(document));
}

// One key sequence, applied to a fresh model, with the expected Dump text and cursor cell
// afterwards.
struct KeysCase {
    const char *name;
    std::vector<Press> presses;
    const char *keys;  // the model afterwards
    Cell cursor;       // and its cursor
};

} // namespace

TEST(EditorKeys, EachKeyDoesItsCommand)
{
    // Default paging moves 16 rows, as in "copy and paste", where PageDown goes from row 0 to 16.
    // In "Insert and Ctrl+Delete rows", two inserts at row 0 move the keys to 2, 10 and 6.
    // Deleting row 1 then pulls them back by one, to 1, 9 and 5. In "Ctrl+Shift+Down stretches
    // it", the block rows 0–4 over both tracks grows to 0–5. Row 0 stays put, b's key at 4 moves
    // to 5, and a's key at 8, outside the block, is untouched.
    const std::vector<KeysCase> cases = {
        {"a number typed and Enter", {{SDLK_DOWN}, {SDLK_2}, {SDLK_PERIOD}, {SDLK_5}, {SDLK_RETURN}},
         "a: 0=1l 1=2.5l 8=2t(0,0,0) | b: 4=3s", {1, 0}},
        {"a negative number on the keypad", {{SDLK_KP_MINUS}, {SDLK_KP_4}, {SDLK_KP_ENTER}},
         "a: 0=-4l 8=2t(0,0,0) | b: 4=3s", {0, 0}},
        {"Backspace corrects, Escape drops", {{SDLK_9}, {SDLK_BACKSPACE}, {SDLK_7}, {SDLK_RETURN}, {SDLK_1}, {SDLK_ESCAPE}},
         "a: 0=7l 8=2t(0,0,0) | b: 4=3s", {0, 0}},
        {"another key ends the typing and moves", {{SDLK_3}, {SDLK_RIGHT}, {SDLK_RETURN}},
         "a: 0=1l 8=2t(0,0,0) | b: 4=3s", {0, 1}},
        {"Delete", {{SDLK_DELETE}}, "a: 8=2t(0,0,0) | b: 4=3s", {0, 0}},
        {"I cycles the type", {{SDLK_i}, {SDLK_i}}, "a: 0=1r 8=2t(0,0,0) | b: 4=3s", {0, 0}},
        {"Alt+Down to the next key, T and Shift+B shape it",
         {{SDLK_DOWN, KMOD_LALT}, {SDLK_t}, {SDLK_t}, {SDLK_b, KMOD_LSHIFT}},
         "a: 0=1l 8=2t(0.2,0,-0.1) | b: 4=3s", {8, 0}},
        {"Ctrl+Down moves the block", {{SDLK_DOWN, KMOD_LSHIFT}, {SDLK_DOWN, KMOD_LCTRL}},
         "a: 1=1l 8=2t(0,0,0) | b: 4=3s", {2, 0}},
        {"Ctrl+Shift+Down stretches it",
         {{SDLK_DOWN, KMOD_LSHIFT}, {SDLK_DOWN, KMOD_LSHIFT}, {SDLK_DOWN, KMOD_LSHIFT}, {SDLK_DOWN, KMOD_LSHIFT},
          {SDLK_RIGHT, KMOD_LSHIFT}, {SDLK_DOWN, KMOD_LCTRL | KMOD_LSHIFT}},
         "a: 0=1l 8=2t(0,0,0) | b: 5=3s", {5, 1}},
        {"Insert and Ctrl+Delete rows", {{SDLK_INSERT}, {SDLK_INSERT}, {SDLK_DOWN}, {SDLK_DELETE, KMOD_LCTRL}},
         "a: 1=1l 9=2t(0,0,0) | b: 5=3s", {1, 0}},
        {"copy and paste", {{SDLK_c, KMOD_LCTRL}, {SDLK_PAGEDOWN}, {SDLK_v, KMOD_LCTRL}},
         "a: 0=1l 8=2t(0,0,0) 16=1l | b: 4=3s", {16, 0}},
        {"undo and redo", {{SDLK_DELETE}, {SDLK_z, KMOD_LCTRL}, {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT}, {SDLK_z, KMOD_LCTRL}},
         "a: 0=1l 8=2t(0,0,0) | b: 4=3s", {0, 0}},
        {"Ctrl+Right moves the track", {{SDLK_RIGHT, KMOD_LCTRL}}, "b: 4=3s | a: 0=1l 8=2t(0,0,0)", {0, 1}},
        {"Ctrl+D removes it", {{SDLK_d, KMOD_LCTRL}}, "b: 4=3s", {0, 0}},
        {"PageDown a bar, Ctrl+PageDown the next order, End the last row",
         {{SDLK_PAGEDOWN}, {SDLK_PAGEDOWN, KMOD_LCTRL}, {SDLK_PAGEDOWN, KMOD_LCTRL}, {SDLK_END}},
         "a: 0=1l 8=2t(0,0,0) | b: 4=3s", {127, 0}},
    };
    // Every case starts from a new model and editor, so no case depends on another.
    for (const KeysCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EditModel> model = Model();
        Editor editor(*model, "unused.sync", kNoMusic, nullptr, nullptr);
        for (const Press &press : c.presses)
            editor.Key(press.key, press.modifiers);
        EXPECT_EQ(Dump(*model), c.keys) << editor.Status();
        EXPECT_EQ(model->Cursor(), c.cursor);
        // After every sequence no number is left half-typed: Enter, Escape or another key has
        // ended it.
        EXPECT_TRUE(editor.Entry().empty());
    }
}

TEST(EditorKeys, PagesAndBeatsFollowTheGridOrTheModulesRows)
{
    std::unique_ptr<EditModel> model = Model();
    Editor editor(*model, "unused.sync", kNoMusic, nullptr, nullptr);
    // Three rows a beat and two beats a bar make a bar every 6 rows. Beats count from each order's
    // first row, so row 32 is a beat though 32 is not a multiple of 3.
    editor.SetBeats(3, 2);
    EXPECT_TRUE(editor.IsBar(6) && editor.IsBeat(3) && !editor.IsBeat(4));
    EXPECT_TRUE(editor.IsBeat(32)) << "each order's rows are counted from its first";
    EXPECT_TRUE(editor.IsPatternStart(32) && !editor.IsPatternStart(31));
    editor.Key(SDLK_PAGEDOWN, 0);
    EXPECT_EQ(model->Cursor().row, 6);
    // PageDown moves one bar of 6 rows, and the playback position follows the cursor.
    EXPECT_EQ(editor.Position(), 6.0) << "the cursor moved by the user moves the music";
}

TEST(EditorKeys, PromptsLoopsAndSaving)
{
    TempDir folder;
    std::unique_ptr<EditModel> model = Model();
    Editor editor(*model, folder.file("demo.sync"), kNoMusic, nullptr, nullptr);

    // Ctrl+N only opens the prompt; Answer then supplies the name the user would type.
    editor.Key(SDLK_n, KMOD_LCTRL);
    EXPECT_EQ(editor.PendingPrompt(), Prompt::AddTrack);
    editor.Answer(Prompt::AddTrack, "cam:fov");
    EXPECT_EQ(editor.PendingPrompt(), Prompt::None);
    editor.Key(SDLK_F2, 0);
    editor.Answer(Prompt::RenameTrack, "cam:zoom");
    // A one-row selection is refused, and Status explains why.
    editor.Key(SDLK_UP, KMOD_LCTRL | KMOD_LSHIFT); // nothing to stretch: refused, said so
    EXPECT_EQ(editor.Status(), "select a block of two rows or more to stretch");
    editor.Key(SDLK_LEFT, 0);
    // Shift+End on column a selects rows 0 to 127.
    editor.Key(SDLK_END, KMOD_LSHIFT);
    editor.Key(SDLK_a, 0);
    // A non-number is refused with a message and changes nothing.
    editor.Answer(Prompt::AddToValues, "x");
    EXPECT_EQ(editor.Status(), "x is not a number");
    // Scaling the selection by -2 turns 1 into -2 and 2 into -4. The new track, renamed to
    // cam:zoom, sits after a.
    editor.Answer(Prompt::ScaleValues, "-2");
    EXPECT_EQ(Dump(*model), "a: 0=-2l 8=-4t(0,0,0) | cam:zoom: | b: 4=3s");

    // L takes the selection, rows 0 to 127, as the loop; Shift+L clears it.
    editor.Key(SDLK_l, 0);
    ASSERT_TRUE(editor.Loop().has_value());
    EXPECT_EQ(editor.Loop()->first, 0);
    EXPECT_EQ(editor.Loop()->last, 127);
    editor.Key(SDLK_l, KMOD_LSHIFT);
    EXPECT_FALSE(editor.Loop().has_value());

    EXPECT_TRUE(editor.Dirty());
    // Ctrl+S writes the file and clears Dirty. The file is then parsed back to check the renamed
    // track is there.
    editor.Key(SDLK_s, KMOD_LCTRL);
    EXPECT_FALSE(editor.Dirty());
    EXPECT_EQ(editor.Status(), "saved " + folder.file("demo.sync"));
    SyncDocument saved;
    const std::vector<uint8_t> bytes = ReadFile(folder.file("demo.sync"));
    const ReadOutcome read = ParseSyncText(std::string(bytes.begin(), bytes.end()), "demo.sync", saved);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_NE(saved.tracks.Find("cam:zoom"), kNoTrack);
}
