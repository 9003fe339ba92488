// The edit model's track management: tracks added, renamed, moved, removed
// and taken in from a demo, each undone and redone, with the names the live
// link is told about.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each call builds a separate model from the same three tracks, so no case sees another's edits or
// undo history; its columns dump as kThreeTracks.
std::unique_ptr<EditModel> ThreeTracks()
{
    return std::make_unique<EditModel>(MakeDocument(
        TestGrid(), {{"b", {GridKey(2, 5, KeyType::Step)}}, {"cam:x", {GridKey(4, 1, KeyType::Linear)}}, {"cam:y", {}}}));
}

// Columns in order, split by " | ", each key written row=value followed by a letter for its type:
// s for step, l for linear, and r for ramp in the adopted fog case.
constexpr const char *kThreeTracks = "b: 2=5s | cam:x: 4=1l | cam:y:";

// One edit to try on a fresh ThreeTracks model: it must return true, give the after dump, and
// report changed both when done and when undone.
struct TrackCase {
    const char *name;
    std::function<bool(EditModel &)> edit;
    const char *after;
    std::set<std::string> changed; // the names the link hears of
};

} // namespace

TEST(TrackEdits, EachEditChangesTheColumnsAndIsUndoneAndRedone)
{
    // A grouped name shares the prefix before its colon, so cam:z goes after cam:y; a goes in at
    // column 1, right after b where the cursor sits. Moves only reorder columns and report no
    // names, a rename reports old and new, and adopted tracks go at the end whether grouped or
    // not.
    const std::vector<TrackCase> cases = {
        {"a track of a group goes after the group", [](EditModel &m) { return m.AddTrack("cam:z"); },
         "b: 2=5s | cam:x: 4=1l | cam:y: | cam:z:", {"cam:z"}},
        {"a track of no group goes after the cursor", [](EditModel &m) { return m.AddTrack("a"); },
         "b: 2=5s | a: | cam:x: 4=1l | cam:y:", {"a"}},
        {"rename keeps the keys", [](EditModel &m) { return m.RenameTrack(1, "camera:fov"); },
         "b: 2=5s | camera:fov: 4=1l | cam:y:", {"cam:x", "camera:fov"}},
        {"move right", [](EditModel &m) { return m.MoveTrack(0, 1); }, "cam:x: 4=1l | b: 2=5s | cam:y:", {}},
        {"move left", [](EditModel &m) { return m.MoveTrack(2, -1); }, "b: 2=5s | cam:y: | cam:x: 4=1l", {}},
        {"remove", [](EditModel &m) { return m.RemoveTrack(1); }, "b: 2=5s | cam:y:", {"cam:x"}},
        {"a demo's track with its keys", [](EditModel &m) { return m.AdoptTrack("fog", {GridKey(6, 2, KeyType::Ramp)}); },
         "b: 2=5s | cam:x: 4=1l | cam:y: | fog: 6=2r", {"fog"}},
        {"a demo's track of a group", [](EditModel &m) { return m.AdoptTrack("cam:roll", {}); },
         "b: 2=5s | cam:x: 4=1l | cam:y: | cam:roll:", {"cam:roll"}},
    };
    // Each case runs edit, undo and redo in turn on its own model; the redo dump must match the
    // edit's, so redo repeats the same placement.
    for (const TrackCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EditModel> model = ThreeTracks();
        // Message() explains why the model turned the edit down.
        ASSERT_TRUE(c.edit(*model)) << model->Message();
        EXPECT_EQ(Dump(*model), c.after);
        EXPECT_EQ(model->TakeChangedTracks(), c.changed);
        ASSERT_TRUE(model->Undo());
        EXPECT_EQ(Dump(*model), kThreeTracks);
        EXPECT_EQ(model->TakeChangedTracks(), c.changed) << "undone, the same tracks come and go";
        ASSERT_TRUE(model->Redo());
        EXPECT_EQ(Dump(*model), c.after);
    }
}

TEST(TrackEdits, NamesMustBeUsableAndNew)
{
    // Each name fails both AddTrack and RenameTrack with the same message: a name already in use,
    // an empty one, a leading space, a tab, and 201 characters, one past the 200 allowed.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"cam:x", "there is a track cam:x already"},
        {"", "a track's name is 1 to 200 printable characters, without a space at either end"},
        {" x", "a track's name is 1 to 200 printable characters, without a space at either end"},
        {"a\tb", "a track's name is 1 to 200 printable characters, without a space at either end"},
        {std::string(201, 'n'), "a track's name is 1 to 200 printable characters, without a space at either end"},
    };
    for (const auto &[name, message] : refused) {
        SCOPED_TRACE(name);
        std::unique_ptr<EditModel> model = ThreeTracks();
        EXPECT_FALSE(model->AddTrack(name));
        EXPECT_EQ(model->Message(), message);
        EXPECT_FALSE(model->RenameTrack(0, name));
        EXPECT_EQ(model->Message(), message);
        EXPECT_EQ(Dump(*model), kThreeTracks);
        // A refused edit leaves no undo step behind.
        EXPECT_EQ(model->HistorySize(), 0u);
    }
    // Column 0 cannot move left, column 2 is the last so it cannot move right, and with three
    // columns there is no index 3 to remove.
    std::unique_ptr<EditModel> model = ThreeTracks();
    EXPECT_FALSE(model->MoveTrack(0, -1));
    EXPECT_FALSE(model->MoveTrack(2, 1));
    EXPECT_FALSE(model->RemoveTrack(3));
}

TEST(TrackEdits, ARenamedTrackIsEditedUnderItsNewNameAndUndoneInTurn)
{
    std::unique_ptr<EditModel> model = ThreeTracks();
    ASSERT_TRUE(model->RenameTrack(0, "bass"));
    // Row 6 of column 0, which is now bass; the key it gets is a step key, written 6=3s.
    model->MoveCursorTo({6, 0}, false);
    ASSERT_TRUE(model->SetValue(3));
    EXPECT_EQ(Dump(*model), "bass: 2=5s 6=3s | cam:x: 4=1l | cam:y:");
    EXPECT_EQ(model->FindColumn("b"), kNoColumn);
    // Two undos take back the key first, then the rename.
    ASSERT_TRUE(model->Undo());
    ASSERT_TRUE(model->Undo());
    EXPECT_EQ(Dump(*model), kThreeTracks);
    ASSERT_TRUE(model->Redo());
    ASSERT_TRUE(model->Redo());
    EXPECT_EQ(Dump(*model), "bass: 2=5s 6=3s | cam:x: 4=1l | cam:y:");
    // The document built for saving holds bass with both keys and no b.
    const SyncDocument saved = model->MakeDocument();
    EXPECT_EQ(saved.tracks.Find("b"), kNoTrack);
    EXPECT_EQ(saved.tracks.At(saved.tracks.Find("bass")).Keys().size(), 2u);
}

TEST(TrackEdits, AddingATrackUnfoldsItsGroupAndTakesTheCursor)
{
    std::unique_ptr<EditModel> model = ThreeTracks();
    // Folding cam beforehand shows that AddTrack unfolds the group it adds to.
    model->SetFolded("cam", true);
    ASSERT_TRUE(model->AddTrack("cam:z"));
    EXPECT_FALSE(model->IsFolded("cam"));
    // cam:z lands at column 3, after cam:y, and the cursor moves onto it.
    EXPECT_EQ(model->Cursor().column, 3u);
    ASSERT_TRUE(model->AdoptTrack("a", {}));
    EXPECT_EQ(model->Cursor().column, 3u) << "a demo's track leaves the cursor where it is";
    // The cursor's column still holds cam:z, so the adopted a went in after it, not before.
    EXPECT_EQ(model->Column(model->Cursor().column).Name(), "cam:z");
}
