// The edit model's edits of keys, blocks and rows: each changes the document
// as it should, is undone to the document before and redone to the same
// result.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

// Four columns on a grid: a has a linear, a smooth and a TCB key, b a step
// key, the group cam a linear key and an empty track.
std::unique_ptr<EditModel> FourTracks()
{
    // Every case below starts from a fresh model built here, so no edit carries into the next.
    const TimeBase grid = TestGrid();
    return std::make_unique<EditModel>(MakeDocument(
        grid, {{"a", {GridKey(0, 1, KeyType::Linear), GridKey(4, 2, KeyType::Smooth), GridKey(8, 3, KeyType::Tcb)}},
               {"b", {GridKey(2, 5, KeyType::Step)}},
               {"cam:x", {GridKey(4, 1, KeyType::Linear)}},
               {"cam:y", {}}}));
}

// Dump of the model FourTracks builds; tests compare against it to show an undo restores the
// document exactly.
constexpr const char *kFourTracks = "a: 0=1l 4=2m 8=3t(0,0,0) | b: 2=5s | cam:x: 4=1l | cam:y:";

// Both rows and both columns are inclusive: Rows(0, 4, 0, 2) covers rows 0 to 4 of a, b and cam:x,
// as the delete-a-block case shows by clearing the keys at 0, 4, 2 and 4.
Block Rows(int32_t first, int32_t last, size_t firstColumn, size_t lastColumn)
{
    return {first, last, firstColumn, lastColumn};
}

// In the first test after is the dump expected after the edit; in the second it is the refusal
// message the model must show.
struct EditCase {
    const char *name;
    std::function<bool(EditModel &)> edit;
    const char *after;
};

} // namespace

TEST(KeyEdits, EachEditChangesTheKeysAndIsUndoneAndRedone)
{
    // Moves the cursor without extending a selection, so the edit acts on that one cell.
    const auto at = [](EditModel &model, int32_t row, size_t column) { model.MoveCursorTo({row, column}, false); };
    const std::vector<EditCase> cases = {
        {"a value on a key keeps its type", [&](EditModel &m) { at(m, 4, 0); return m.SetValue(7); },
         "a: 0=1l 4=7m 8=3t(0,0,0) | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"a new key takes the type of the key before it", [&](EditModel &m) { at(m, 6, 0); return m.SetValue(2.5f); },
         "a: 0=1l 4=2m 6=2.5m 8=3t(0,0,0) | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"a track's first key is linear", [&](EditModel &m) { at(m, 3, 3); return m.SetValue(-1); },
         "a: 0=1l 4=2m 8=3t(0,0,0) | b: 2=5s | cam:x: 4=1l | cam:y: 3=-1l"},
        {"delete at the cursor", [&](EditModel &m) { at(m, 2, 1); return m.DeleteKeys(); },
         "a: 0=1l 4=2m 8=3t(0,0,0) | b: | cam:x: 4=1l | cam:y:"},
        {"delete a block", [](EditModel &m) { m.SelectBlock(Rows(0, 4, 0, 2)); return m.DeleteKeys(); },
         "a: 8=3t(0,0,0) | b: | cam:x: | cam:y:"},
        {"cycle the types of a block", [](EditModel &m) { m.SelectBlock(Rows(0, 8, 0, 1)); return m.CycleType(); },
         "a: 0=1m 4=2r 8=3s | b: 2=5l | cam:x: 4=1l | cam:y:"},
        {"tension of a TCB key", [&](EditModel &m) { at(m, 8, 0); return m.ChangeShape(Shape::Tension, 0.5f); },
         "a: 0=1l 4=2m 8=3t(0.5,0,0) | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"bias stays within -1 to 1", [&](EditModel &m) { at(m, 8, 0); return m.ChangeShape(Shape::Bias, -3); },
         "a: 0=1l 4=2m 8=3t(0,0,-1) | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"add to a block's values", [](EditModel &m) { m.SelectBlock(Rows(0, 8, 0, 0)); return m.AddToValues(1); },
         "a: 0=2l 4=3m 8=4t(0,0,0) | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"scale a block's values", [](EditModel &m) { m.SelectBlock(Rows(0, 4, 0, 1)); return m.ScaleValues(2); },
         "a: 0=2l 4=4m 8=3t(0,0,0) | b: 2=10s | cam:x: 4=1l | cam:y:"},
        {"move a block later", [](EditModel &m) { m.SelectBlock(Rows(0, 4, 0, 0)); return m.MoveBlock(2); },
         "a: 2=1l 6=2m 8=3t(0,0,0) | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"a moved block replaces the keys under it",
         [](EditModel &m) { m.SelectBlock(Rows(0, 4, 0, 0)); return m.MoveBlock(4); },
         "a: 4=1l 8=2m | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"move a block earlier", [](EditModel &m) { m.SelectBlock(Rows(2, 4, 1, 2)); return m.MoveBlock(-2); },
         "a: 0=1l 4=2m 8=3t(0,0,0) | b: 0=5s | cam:x: 2=1l | cam:y:"},
        {"squeeze a block", [](EditModel &m) { m.SelectBlock(Rows(0, 8, 0, 0)); return m.StretchBlock(5); },
         "a: 0=1l 2=2m 4=3t(0,0,0) | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"stretch a block over the keys after it",
         [](EditModel &m) { m.SelectBlock(Rows(0, 4, 0, 2)); return m.StretchBlock(9); },
         "a: 0=1l 8=2m | b: 4=5s | cam:x: 8=1l | cam:y:"},
        {"paste at the cursor",
         [&](EditModel &m) {
             // Copies rows 0 to 4 of a and b and pastes at row 10 of b; the block keeps its shape,
             // so a's keys land in b at 10 and 14 and b's key at row 2 lands in cam:x at 12.
             m.SelectBlock(Rows(0, 4, 0, 1));
             const Clipboard copied = m.Copy();
             at(m, 10, 1);
             return m.Paste(copied);
         },
         "a: 0=1l 4=2m 8=3t(0,0,0) | b: 2=5s 10=1l 14=2m | cam:x: 4=1l 12=5s | cam:y:"},
        {"paste over a key",
         [&](EditModel &m) {
             // Copies b's step key at row 2 and pastes it on a's row 4, replacing the smooth key
             // there with 5s.
             m.SelectBlock(Rows(2, 2, 1, 1));
             const Clipboard copied = m.Copy();
             at(m, 4, 0);
             return m.Paste(copied);
         },
         "a: 0=1l 4=5s 8=3t(0,0,0) | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"pasted empty rows clear the rows",
         [&](EditModel &m) {
             // Copying nine empty rows of cam:y and pasting them at a's row 0 clears a's keys at
             // 0, 4 and 8.
             m.SelectBlock(Rows(0, 8, 3, 3));
             const Clipboard empty = m.Copy();
             at(m, 0, 0);
             return m.Paste(empty);
         },
         "a: | b: 2=5s | cam:x: 4=1l | cam:y:"},
        {"cut", [](EditModel &m) {
             // Cut removes the keys and fills the clipboard; the case also checks it took exactly
             // the two keys of b and cam:x.
             Clipboard cut;
             m.SelectBlock(Rows(2, 4, 1, 2));
             return m.Cut(cut) && cut.keys.size() == 2;
         },
         "a: 0=1l 4=2m 8=3t(0,0,0) | b: | cam:x: | cam:y:"},
        {"insert rows: the keys after move with them", [](EditModel &m) { return m.InsertRows(3, 2); },
         "a: 0=1l 6=2m 10=3t(0,0,0) | b: 2=5s | cam:x: 6=1l | cam:y:"},
        {"delete rows: their keys go, the keys after move up", [](EditModel &m) { return m.DeleteRows(1, 2); },
         "a: 0=1l 2=2m 6=3t(0,0,0) | b: | cam:x: 2=1l | cam:y:"},
    };
    // Each case checks its model starts at kFourTracks, then requires the edit, a non-zero state
    // id and changed tracks, an undo back to state id 0, a redo to the same dump, and a refused
    // second redo since only one edit was recorded.
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EditModel> model = FourTracks();
        ASSERT_EQ(Dump(*model), kFourTracks);
        ASSERT_TRUE(c.edit(*model)) << model->Message();
        EXPECT_EQ(Dump(*model), c.after);
        EXPECT_NE(model->StateId(), 0u);
        EXPECT_FALSE(model->TakeChangedTracks().empty());
        ASSERT_TRUE(model->Undo());
        EXPECT_EQ(Dump(*model), kFourTracks);
        EXPECT_EQ(model->StateId(), 0u) << "undone to the state it was opened in";
        ASSERT_TRUE(model->Redo());
        EXPECT_EQ(Dump(*model), c.after);
        EXPECT_FALSE(model->Redo());
    }
}

TEST(KeyEdits, EditsThatChangeNothingAreRefusedAndNotRecorded)
{
    const std::vector<EditCase> cases = {
        {"delete an empty cell", [](EditModel &m) { return m.DeleteKeys(); }, "no key to delete here"},
        {"shape a key that is not TCB", [](EditModel &m) { return m.ChangeShape(Shape::Tension, 0.1f); },
         "no TCB key here to shape (a key becomes TCB by its type)"},
        {"a value that is not finite", [](EditModel &m) { return m.SetValue(std::numeric_limits<float>::infinity()); },
         "a key's value is a finite number"},
        {"move past the first row", [](EditModel &m) { return m.MoveBlock(-2); },
         "the block cannot move past the music's first or last row"},
        {"stretch one row", [](EditModel &m) { return m.StretchBlock(4); },
         "select a block of two rows or more to stretch"},
        {"paste nothing", [](EditModel &m) { return m.Paste({}); }, "nothing to paste: copy a block first"},
        {"undo nothing", [](EditModel &m) { return m.Undo(); }, "nothing to undo"},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EditModel> model = FourTracks();
        // Row 1 of a is an empty cell, so deleting or shaping has nothing to act on, moving up by
        // two would reach row -1, and stretching covers a single row.
        model->MoveCursorTo({1, 0}, false);
        EXPECT_FALSE(c.edit(*model));
        EXPECT_EQ(model->Message(), c.after);
        EXPECT_EQ(Dump(*model), kFourTracks);
        EXPECT_EQ(model->HistorySize(), 0u);
    }
}

TEST(KeyEdits, AFoldedGroupIsLeftOutOfBlockEditsButNotOutOfRowEdits)
{
    std::unique_ptr<EditModel> model = FourTracks();
    // Folding cam hides columns 2 and 3, so the block over columns 0 to 3 deletes only a's and b's
    // keys, while inserting a row still shifts cam:x's key from 4 to 5.
    model->SetFolded("cam", true);
    EXPECT_FALSE(model->IsShown(2));
    model->SelectBlock(Rows(0, 8, 0, 3));
    ASSERT_TRUE(model->DeleteKeys());
    EXPECT_EQ(Dump(*model), "a: | b: | cam:x: 4=1l | cam:y:");
    ASSERT_TRUE(model->InsertRows(0, 1));
    EXPECT_EQ(Dump(*model), "a: | b: | cam:x: 5=1l | cam:y:");
}

TEST(KeyEdits, ADraggedKeyIsOneEditAndLeavesTheKeysItPassesOver)
{
    std::unique_ptr<EditModel> model = FourTracks();
    ASSERT_FALSE(model->BeginDrag(0, 5)) << "no key there";
    ASSERT_TRUE(model->BeginDrag(0, 4));
    // While over row 8 the dragged key hides the TCB key there; moving on to 6 brings it back, so
    // passed-over keys survive the drag.
    model->DragTo({8, 2.5f, KeyType::Smooth, 0, 0, 0});
    EXPECT_EQ(Dump(*model).substr(0, 14), "a: 0=1l 8=2.5m") << "over the key at 8 while there";
    EXPECT_FALSE(model->Undo()) << "not while dragging";
    // Continuity 2 shows as 1 in the dump, kept within -1 to 1 like bias in the shape cases.
    model->DragTo({6, 2.5f, KeyType::Tcb, 0.25f, 2.0f, -0.5f});
    model->EndDrag();
    EXPECT_EQ(Dump(*model), "a: 0=1l 6=2.5t(0.25,1,-0.5) 8=3t(0,0,0) | b: 2=5s | cam:x: 4=1l | cam:y:");
    EXPECT_EQ(model->Cursor(), (Cell{6, 0}));
    // The whole drag, from begin to end, is one history entry and is undone in one step.
    EXPECT_EQ(model->HistorySize(), 1u);
    ASSERT_TRUE(model->Undo());
    EXPECT_EQ(Dump(*model), kFourTracks);
}

TEST(KeyEdits, UndoAndRedoReachBackThroughEveryEdit)
{
    std::unique_ptr<EditModel> model = FourTracks();
    std::vector<std::string> states = {Dump(*model)};
    for (int i = 0; i < 300; ++i) {
        // Row and column cycle independently, so i = 41 sets row 1 of column 1; each SetValue
        // writes a value not used before.
        model->MoveCursorTo({i % 40, size_t(i % 4)}, false);
        ASSERT_TRUE(model->SetValue(float(i)));
        states.push_back(Dump(*model));
    }
    // Walks back from the last state to states[1], checking the dump before each of the 300 undos.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_EQ(Dump(*model), states[i]);
        ASSERT_TRUE(model->Undo());
    }
    EXPECT_EQ(Dump(*model), states[0]);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(model->Redo());
    EXPECT_EQ(Dump(*model), states.back());
    ASSERT_TRUE(model->Undo());
    model->MoveCursorTo({0, 3}, false);
    ASSERT_TRUE(model->SetValue(9));
    EXPECT_FALSE(model->Redo()) << "an edit after an undo drops what was undone";
}

TEST(RowEdits, OnAModuleKeysMoveByPlayedRowsAndKeepTheirPositionWhenNeverPlayed)
{
    // Orders 0 and 1 of four rows each: played rows 0-3 are 0:0-0:3, 4-7 are 1:0-1:3.
    const TimeBase rows = ModuleRows({0, 1}, 4, 0.1);
    // Keys sit at 0:1, 0:3 and 5:0; order 5 is never played, so only played rows 1 and 3 appear in
    // the dump.
    EditModel model(MakeDocument(rows, {{"t", {ModuleKey(0, 1, 1), ModuleKey(0, 3, 2), ModuleKey(5, 0, 9)}}}));
    // Inserting two rows at played row 2 leaves row 1 alone and moves played row 3 to 5, which is
    // 1:1.
    ASSERT_TRUE(model.InsertRows(2, 2));
    EXPECT_EQ(Dump(model), "t: 1=1l 5=2l");
    const std::vector<SyncKey> &keys = model.Column(0).Keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].position, (RowPosition{1, 1, 1})) << "0:3 two rows on is 1:1";
    EXPECT_EQ(keys[2].position, (RowPosition{5, 0, 1})) << "a key the music never plays stays";

    // Three more rows would push the key at played row 5 to 8, past the last played row 7, so the
    // edit is refused.
    EXPECT_FALSE(model.InsertRows(0, 3));
    EXPECT_EQ(model.Message(), "insert rows: keys would move past the music's last row; delete rows near the end first");
    // Deleting played rows 0 and 1 drops the key at row 1 and moves the one at 5 back to 3, which
    // is 0:3.
    ASSERT_TRUE(model.DeleteRows(0, 2));
    EXPECT_EQ(Dump(model), "t: 3=2l");
    EXPECT_EQ(model.Column(0).Keys()[0].position, (RowPosition{0, 3, 1}));
}

TEST(Cursor, MovesOverShownColumnsAndSelectsBlocks)
{
    std::unique_ptr<EditModel> model = FourTracks();
    model->MoveCursorTo({5, 1}, false);
    model->SetFolded("cam", true);
    // From column b there is no shown column to the right once cam is folded, so the cursor stays.
    model->MoveColumns(1, false);
    EXPECT_EQ(model->Cursor(), (Cell{5, 1})) << "the folded columns are passed over";
    model->MoveCursorTo({2, 3}, false);
    EXPECT_EQ(model->Cursor(), (Cell{2, 1})) << "a folded column is not a place for the cursor";
    model->SetFolded("cam", false);
    // Unfolded again, extending two columns and three rows from (2, 1) selects rows 2 to 5 of
    // columns 1 to 3.
    model->MoveColumns(2, true);
    model->MoveRows(3, true);
    EXPECT_EQ(model->Target(), Rows(2, 5, 1, 3));
    // Moving without extending drops the selection, and the row stops at 0 rather than going
    // negative.
    model->MoveRows(-10, false);
    EXPECT_EQ(model->Cursor(), (Cell{0, 3}));
    EXPECT_FALSE(model->Selection().has_value());
    // Searches of column a, whose keys are at 0, 4 and 8, skip the starting row itself, so going
    // back from 0 finds none.
    EXPECT_EQ(model->NearestKeyRow(0, 4, 1), 8);
    EXPECT_EQ(model->NearestKeyRow(0, 4, -1), 0);
    EXPECT_EQ(model->NearestKeyRow(0, 0, -1), std::nullopt);
    // Toggling adds a bookmark or removes an existing one; the search from 3 also skips the
    // bookmark at 3, and the second toggle of 12 removes it.
    model->ToggleBookmark(12);
    model->ToggleBookmark(3);
    EXPECT_EQ(model->NearestBookmark(3, 1), 12);
    EXPECT_EQ(model->NearestBookmark(3, -1), std::nullopt);
    model->ToggleBookmark(12);
    EXPECT_EQ(model->NearestBookmark(3, 1), std::nullopt);
}
