// The sync editor's files: opening a sync file with or without its music,
// saving through the library's writer, the autosave and its recovery, the
// view file, and a file that cannot be read left as it is.
#include "EditorTestSupport.h"
#include "support/ModuleWriter.h"
#include "support/TempDir.h"
#include "tools/sync/Autosave.h"
#include "tools/sync/DocumentFiles.h"
#include "tools/sync/ViewFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Rows per beat 4 and beats per bar 4 make bar:beat:row 0:1:0 row 4. Track cam:x starts with no
// keys.
constexpr const char *kGridFile = "veltra-sync 1\n"
                                  "stream \"song.mp3\"\n"
                                  "grid bpm 120 rows-per-beat 4 beats-per-bar 4 offset 0\n"
                                  "track a\n"
                                  "  0:0:0 1 linear\n"
                                  "  0:1:0 2 tcb 0.5 0 0\n"
                                  "track cam:x\n"
                                  "end\n";

// The whole file read back as text, for substring checks.
std::string Text(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

// Fails the test, printing the error, when the open fails. It still builds a model from whatever
// opened.document holds.
std::unique_ptr<EditModel> Open(const OpenRequest &request, OpenedDocument &opened)
{
    std::string error;
    EXPECT_TRUE(OpenDocument(request, opened, error)) << error;
    return std::make_unique<EditModel>(std::move(opened.document));
}

} // namespace

TEST(DocumentFiles, AKeyTypedIsSavedAtomicallyAndReadBack)
{
    TempDir folder;
    const std::string path = folder.file("demo.sync");
    WriteFile(path, std::string(kGridFile));
    OpenedDocument opened;
    // The request's fields as used here are the sync path, a music path (empty means none given),
    // a recover flag and a grid.
    std::unique_ptr<EditModel> model = Open({path, "", false, {}}, opened);
    EXPECT_TRUE(opened.exists);
    // kGridFile names song.mp3, which is not in the folder, so opening succeeds with a warning.
    EXPECT_THAT(opened.warnings, ElementsAre(HasSubstr("song.mp3 is neither beside")));
    EXPECT_EQ(Dump(*model), "a: 0=1l 4=2t(0.5,0,0) | cam:x:");
    // Row 6, column 1 is track cam:x. It is saved below as 0:1:2, which is 1 beat * 4 rows + 2 =
    // row 6.
    model->MoveCursorTo({6, 1}, false);
    ASSERT_TRUE(model->SetValue(-2.25f));
    ASSERT_TRUE(SaveDocument(path, *model).ok);
    EXPECT_THAT(Text(path), HasSubstr("track cam:x\n  0:1:2 -2.25 linear\nend\n"));
    // The save leaves only demo.sync in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "no temporary file is left";

    OpenedDocument again;
    EXPECT_EQ(Dump(*Open({path, "", false, {}}, again)), "a: 0=1l 4=2t(0.5,0,0) | cam:x: 6=-2.25l");
}

// Each case is a file the reader rejects. The error must name the reason, and a later save must
// leave the bytes untouched.
TEST(DocumentFiles, AFileThatCannotBeReadIsNeitherOpenedNorOverwritten)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"veltra-sync 9\n", "demo.sync:1:"},
        {std::string(kGridFile).substr(0, std::string(kGridFile).size() - 4), "truncated"},
        {"veltra-sync 1\nstream \"s.mp3\"\ngrid bpm 120 rows-per-beat 4 beats-per-bar 4 offset 0\ntrack a\n"
         "  0:0:0 1 linear\n  0:0:0 2 linear\nend\n",
         "demo.sync:6:"},
    };
    for (const auto &[text, message] : cases) {
        SCOPED_TRACE(message);
        TempDir folder;
        const std::string path = folder.file("demo.sync");
        WriteFile(path, text);
        OpenedDocument opened;
        std::string error;
        EXPECT_FALSE(OpenDocument({path, "", false, {}}, opened, error));
        EXPECT_THAT(error, HasSubstr(message));
        EXPECT_THAT(error, HasSubstr("never writes over one"));

        // A file that goes bad after it was opened is not written over either.
        EditModel model(MakeDocument(TestGrid(), {{"a", {GridKey(0, 1, KeyType::Linear)}}}));
        // SaveDocument sees that the file on disk cannot be parsed and refuses to write over it.
        // This is reported through refused as well as ok.
        const WriteOutcome saved = SaveDocument(path, model);
        EXPECT_FALSE(saved.ok);
        EXPECT_TRUE(saved.refused);
        EXPECT_EQ(Text(path), text);
    }
}

TEST(DocumentFiles, TheAutosaveIsRecoveredAndGoesWithTheNextSave)
{
    TempDir folder;
    const std::string path = folder.file("demo.sync");
    WriteFile(path, std::string(kGridFile));
    OpenedDocument opened;
    std::unique_ptr<EditModel> model = Open({path, "", false, {}}, opened);
    model->MoveCursorTo({2, 0}, false);
    ASSERT_TRUE(model->SetValue(8));
    ASSERT_TRUE(WriteAutosave(path, *model).ok);
    // Sets the autosave's time one second after the file's, so the autosave is newer however close
    // together the two were written.
    fs::last_write_time(AutosavePath(path), fs::last_write_time(path) + std::chrono::seconds(1));
    EXPECT_EQ(Text(path), kGridFile) << "the file itself is not touched";

    OpenedDocument later;
    Open({path, "", false, {}}, later);
    // A plain open does not apply the autosave; it only warns that it exists.
    EXPECT_THAT(later.warnings, Contains(HasSubstr("demo.sync.autosave holds changes that were not saved")));

    OpenedDocument recovered;
    // With the recover flag set, the key of 8 at row 2 comes back from the autosave.
    std::unique_ptr<EditModel> back = Open({path, "", true, {}}, recovered);
    EXPECT_EQ(Dump(*back), "a: 0=1l 2=8l 4=2t(0.5,0,0) | cam:x:");
    ASSERT_TRUE(SaveDocument(path, *back).ok);
    // A successful save removes the autosave, so a second recovery attempt finds nothing.
    EXPECT_FALSE(fs::exists(AutosavePath(path)));

    OpenedDocument nothing;
    std::string error;
    EXPECT_FALSE(OpenDocument({path, "", true, {}}, nothing, error));
    EXPECT_THAT(error, HasSubstr("there is no autosave to recover"));
}

// The second argument to Due is the document's change count. The timer starts at the first time
// the count differs from the one last saved or written. Here that is 11.0, so Due turns true at
// 11.0 + kAutosaveSeconds even though the count kept changing.
TEST(DocumentFiles, AutosaveIsDueAFewSecondsAfterAChangeNotSavedOrWritten)
{
    AutosaveClock clock;
    clock.Saved(0);
    EXPECT_FALSE(clock.Due(10.0, 0));
    EXPECT_FALSE(clock.Due(11.0, 1)) << "a change is seen";
    EXPECT_FALSE(clock.Due(11.0 + kAutosaveSeconds - 0.1, 2));
    EXPECT_TRUE(clock.Due(11.0 + kAutosaveSeconds, 3)) << "counted from the first change, not the last";
    clock.Written(3);
    EXPECT_FALSE(clock.Due(30.0, 3));
    // A count equal to the saved one means there is nothing to autosave, whatever the time.
    EXPECT_FALSE(clock.Due(31.0, 0)) << "undone to the saved state";
    clock.Saved(4);
    EXPECT_FALSE(clock.Due(40.0, 4));
}

TEST(DocumentFiles, ANewFileTakesItsRowsFromTheModuleOrAGrid)
{
    TempDir folder;
    WriteFile(folder.file("tune.mod"), MakeTestModule(2));
    OpenedDocument opened;
    std::unique_ptr<EditModel> model = Open({folder.file("new.sync"), folder.file("tune.mod"), false, {}}, opened);
    EXPECT_FALSE(opened.exists);
    EXPECT_EQ(model->Music().name, "tune.mod");
    // Two orders of 64 rows in the module give 128 rows.
    EXPECT_EQ(model->RowCount(), 128);
    model->MoveCursorTo({70, 0}, false);
    ASSERT_TRUE(model->AddTrack("fade"));
    ASSERT_TRUE(model->SetValue(1));
    ASSERT_TRUE(SaveDocument(folder.file("new.sync"), *model).ok);
    EXPECT_THAT(Text(folder.file("new.sync")), HasSubstr("module \"tune.mod\" orders 2"));
    // Row 70 is written as order:row 1:6, because 70 - 64 = 6 in the second order.
    EXPECT_THAT(Text(folder.file("new.sync")), HasSubstr("track fade\n  1:6 1 linear\n"));

    // Opened again without --music, the module is found beside the file.
    OpenedDocument again;
    std::unique_ptr<EditModel> reopened = Open({folder.file("new.sync"), "", false, {}}, again);
    // The module line in the file lets it be found beside the sync file.
    EXPECT_EQ(again.musicPath, folder.file("tune.mod"));
    EXPECT_EQ(Dump(*reopened), "fade: 70=1l");

    // Without the module, the rows the file stored are used, with a warning.
    fs::remove(folder.file("tune.mod"));
    OpenedDocument alone;
    std::unique_ptr<EditModel> rowsOnly = Open({folder.file("new.sync"), "", false, {}}, alone);
    EXPECT_TRUE(alone.musicPath.empty());
    EXPECT_EQ(rowsOnly->RowCount(), 128);
    EXPECT_EQ(Dump(*rowsOnly), "fade: 70=1l");
    ASSERT_EQ(alone.warnings.size(), 1u);
    EXPECT_THAT(alone.warnings[0], HasSubstr("no sound (give --music)"));

    OpenedDocument gridOnly;
    // A new file with no music takes the grid from the request and becomes a stream document.
    std::unique_ptr<EditModel> grid = Open({folder.file("other.sync"), "", false, {90.0, 3, 4, 0.5}}, gridOnly);
    EXPECT_EQ(grid->Time().Kind(), MusicKind::Stream);
    EXPECT_EQ(grid->Time().Grid(), (BeatGrid{90.0, 3, 4, 0.5}));
}

TEST(DocumentFiles, MusicOfAnotherKindIsRefused)
{
    TempDir folder;
    const std::string path = folder.file("demo.sync");
    WriteFile(path, std::string(kGridFile));
    WriteFile(folder.file("tune.mod"), MakeTestModule(1));
    OpenedDocument opened;
    std::string error;
    EXPECT_FALSE(OpenDocument({path, folder.file("tune.mod"), false, {}}, opened, error));
    EXPECT_THAT(error, HasSubstr("was made for a stream"));
    // A music path that does not exist is an error, not a warning.
    EXPECT_FALSE(OpenDocument({path, folder.file("none.mp3"), false, {}}, opened, error));
    EXPECT_THAT(error, HasSubstr("none.mp3: there is no such file"));
}

TEST(ViewFile, ColumnOrderFoldedGroupsAndBookmarksOutliveTheSession)
{
    TempDir folder;
    const std::string path = folder.file("demo.sync");
    const auto document = [] {
        return MakeDocument(TestGrid(), {{"a", {}}, {"cam:x", {}}, {"cam:y", {}}, {"z", {}}});
    };
    EditModel model(document());
    // Moves tracks, folds the cam group and sets a bookmark. All of these go into the view file,
    // not the sync file.
    ASSERT_TRUE(model.MoveTrack(3, -1));
    ASSERT_TRUE(model.MoveTrack(0, 1));
    model.SetFolded("cam", true);
    model.ToggleBookmark(17);
    ASSERT_TRUE(WriteView(path, model));

    EditModel reopened(document());
    ReadView(path, reopened);
    EXPECT_EQ(Dump(reopened), Dump(model));
    EXPECT_TRUE(reopened.IsFolded("cam"));
    EXPECT_EQ(reopened.Bookmarks(), std::set<int32_t>{17});

    // Every entry here is unusable except column z: "gone" names no track, "x" is not a row, and
    // folded has no group. Tracks the view does not list follow in document order.
    WriteFile(ViewPath(path), std::string("veltra-sync-view 1\ncolumn z\ncolumn gone\nbookmark x\nfolded\n"));
    EditModel odd(document());
    ReadView(path, odd);
    EXPECT_EQ(Dump(odd), "z: | a: | cam:x: | cam:y:") << "what cannot be used is passed over";
    EXPECT_TRUE(odd.Bookmarks().empty());
}
