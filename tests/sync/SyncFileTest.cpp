// The sync file: its text for a known document, a round trip of every kind
// of key, a table of files that must be refused with their line, and the
// atomic write that never replaces a file it could not read.
#include "SyncTestSupport.h"

#include "support/ModuleWriter.h"
#include "support/TempDir.h"
#include "sync/SyncFile.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

// A module of orders 0, 1 and 3 (4 rows of 0.125 s each), with a pattern
// loop playing rows 0:2-3 twice.
SyncDocument ModuleDocument()
{
    // The music is a module of 4 orders lasting 1.75 s.
    SyncDocument document;
    document.music = {MusicKind::Module, "demo \"final\".xm", 4, 1.75};
    // Each entry reads order, row, pass and start. {0, 2, 2, 0.5} is the second pass through 0:2.
    // The last row, 3:1, starts 0.1875 s after 3:0.
    std::vector<PlayedRow> rows = {{0, 0, 1, 0.0},   {0, 1, 1, 0.125}, {0, 2, 1, 0.25},  {0, 3, 1, 0.375},
                                   {0, 2, 2, 0.5},   {0, 3, 2, 0.625}, {1, 0, 1, 0.75},  {1, 1, 1, 0.875},
                                   {1, 2, 1, 1.0},   {1, 3, 1, 1.125}, {3, 0, 1, 1.25},  {3, 1, 1, 1.4375}};
    document.timeBase = TimeBase::ForModule(std::move(rows), 1.75);
    const uint32_t fov = document.tracks.FindOrAdd("camera:fov", document.timeBase);
    const uint32_t flash = document.tracks.FindOrAdd("flash", document.timeBase);
    document.tracks.FindOrAdd("unused:track", document.timeBase);
    Track &fovTrack = document.tracks.At(fov);
    fovTrack.SetKey({{0, 0, 1}, 45.0f, KeyType::Tcb, 0.25f, -0.5f, 1.0f});
    fovTrack.SetKey({{0, 3, 2}, 1e-7f, KeyType::Smooth});
    // This key is kept and written out but never reached when playing, which is why
    // UnreachableCount is 1 below.
    fovTrack.SetKey({{2, 0, 1}, -3.5f, KeyType::Step}); // order 2 is never played
    fovTrack.SetKey({{1, 2, 1}, 0.1f, KeyType::Ramp});
    document.tracks.At(flash).SetKey({{3, 1, 1}, 1.0f, KeyType::Linear});
    document.tracks.PlaceAll(document.timeBase);
    return document;
}

// Each "rows" line is a run: order, row range, first start and step. Keys are written sorted by
// position, so 1:2 comes before 2:0 even though it was set later. "~2" marks the second pass, the
// name's quotes are backslash-escaped, and 1e-7 prints as "1e-07".
const char kModuleText[] = "veltra-sync 1\n"
                           "module \"demo \\\"final\\\".xm\" orders 4 seconds 1.75\n"
                           "rows 0:0-3 0 0.125\n"
                           "rows 0:2-3 0.5 0.125\n"
                           "rows 1:0-3 0.75 0.125\n"
                           "rows 3:0-1 1.25 0.1875\n"
                           "track camera:fov\n"
                           "  0:0 45 tcb 0.25 -0.5 1\n"
                           "  0:3~2 1e-07 smooth\n"
                           "  1:2 0.1 ramp\n"
                           "  2:0 -3.5 step\n"
                           "track flash\n"
                           "  3:1 1 linear\n"
                           "track unused:track\n"
                           "end\n";

std::string Reformatted(const std::string &text)
{
    SyncDocument document;
    // A failed parse is only recorded, and the formatting still runs.
    const ReadOutcome outcome = ParseSyncText(text, "demo.sync", document);
    EXPECT_TRUE(outcome.ok) << outcome.error;
    return FormatSyncText(document);
}

std::vector<std::string> FolderNames(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *directory = opendir(folder.c_str());
    while (dirent *entry = readdir(directory))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(directory);
    return names;
}

std::string ReadText(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(SyncFile, ADocumentIsWrittenInItsStableOrder)
{
    EXPECT_EQ(FormatSyncText(ModuleDocument()), kModuleText);
    // The grid is 96.5 bpm with 3 rows a beat and 4 beats a bar, offset by -0.25 s.
    const TimeBase grid = TimeBase::ForGrid(BeatGrid{96.5, 3, 4, -0.25});
    SyncDocument stream;
    stream.music = {MusicKind::Stream, "tune.mp3", 0, 0.0};
    stream.timeBase = grid;
    // Grid row 28 is bar 2 (24 rows), then beat 1 (3 rows), then row 1, which is written as
    // "2:1:1".
    stream.tracks.At(stream.tracks.FindOrAdd("b", grid)).SetKey(GridKey(3 * 4 * 2 + 3 + 1, 2.0f, KeyType::Linear));
    // "a" is added after "b" but written first, so tracks are written sorted by name.
    stream.tracks.FindOrAdd("a", grid);
    EXPECT_EQ(FormatSyncText(stream), "veltra-sync 1\n"
                                      "stream \"tune.mp3\"\n"
                                      "grid bpm 96.5 rows-per-beat 3 beats-per-bar 4 offset -0.25\n"
                                      "track a\n"
                                      "track b\n"
                                      "  2:1:1 2 linear\n"
                                      "end\n");
}

TEST(SyncFile, WhatIsWrittenReadsBackTheSame)
{
    const SyncDocument written = ModuleDocument();
    SyncDocument read;
    const ReadOutcome outcome = ParseSyncText(kModuleText, "demo.sync", read);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(read.music, written.music);
    EXPECT_TRUE(read.timeBase == written.timeBase);
    ASSERT_EQ(read.tracks.Count(), 3u);
    for (uint32_t id = 0; id < 3; ++id) {
        const Track &track = written.tracks.At(id);
        const uint32_t same = read.tracks.Find(track.Name());
        ASSERT_NE(same, kNoTrack) << track.Name();
        EXPECT_EQ(read.tracks.At(same).Keys(), track.Keys()) << track.Name();
    }
    EXPECT_EQ(read.tracks.UnreachableCount(), 1u);
    // Line ends of either kind, blank lines and any indentation read alike.
    std::string loose;
    for (char c : std::string(kModuleText))
        loose += c == '\n' ? std::string("\r\n \t\r\n\t") : std::string(1, c);
    EXPECT_EQ(Reformatted(loose), kModuleText);
}

TEST(SyncFile, UnrolledRowsAreKeptWithinATenthOfAMillisecond)
{
    const UnrolledModule module =
        Unrolled(MakeTestModule({0, 1}, {{0, 16, 3, 0xF, 3}, {1, 0, 3, 0xF, 80}, {1, 20, 0, 0xE, 0x60},
                                         {1, 23, 0, 0xE, 0x61}}));
    SyncDocument document;
    document.music = module.identity;
    document.timeBase = module.timeBase;
    SyncDocument read;
    // The round trip goes through text, so every row's position must come back exactly and its
    // start within 1e-4 s.
    const ReadOutcome outcome = ParseSyncText(FormatSyncText(document), "demo.sync", read);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    ASSERT_EQ(read.timeBase.RowCount(), module.timeBase.RowCount());
    for (int32_t i = 0; i < read.timeBase.RowCount(); ++i) {
        ASSERT_EQ(read.timeBase.PositionOf(i), module.timeBase.PositionOf(i)) << i;
        ASSERT_NEAR(read.timeBase.StartOf(i), module.timeBase.StartOf(i), 1e-4) << i;
    }
}

struct BadFile {
    const char *what;
    std::string text;
    const char *error;
};

TEST(SyncFile, BadFilesAreRefusedNamingTheFileAndLine)
{
    // The head covers orders 0 and 1 of a 10 s module, with order 0's rows starting at 0, 0.5, 1
    // and 1.5 s.
    const std::string head = "veltra-sync 1\nmodule \"m.mod\" orders 2 seconds 10\nrows 0:0-3 0 0.5\n";
    const std::string track = head + "track camera:fov\n";
    const std::string stream = "veltra-sync 1\nstream \"s.mp3\"\ngrid bpm 120 rows-per-beat 4 beats-per-bar 4 offset 0\n";
    const BadFile cases[] = {
        {"empty", "", "demo.sync:1: the file ends before its version line (truncated?)"},
        {"unknown version", "veltra-sync 2\n", "demo.sync:1: unknown version \"2\" (this library reads version 1)"},
        {"no version line", "track a\nend\n", "demo.sync:1: this is not a sync file"},
        {"no music", "veltra-sync 1\n", "demo.sync:1: the file ends before the music it was made for"},
        {"unquoted name", "veltra-sync 1\nmodule m.mod orders 2 seconds 10\n",
         "demo.sync:2: the music's name must be in double quotes"},
        {"no orders", "veltra-sync 1\nmodule \"m\" orders 0 seconds 10\n", "demo.sync:2: the module's order count"},
        {"no length", "veltra-sync 1\nmodule \"m\" orders 1 seconds -1\n", "demo.sync:2: the module's length"},
        {"a stream without grid", "veltra-sync 1\nstream \"s.mp3\"\nend\n", "demo.sync:3: a line of the form"},
        {"grid of 0 bpm", "veltra-sync 1\nstream \"s\"\ngrid bpm 0 rows-per-beat 4 beats-per-bar 4 offset 0\n",
         "demo.sync:3: the grid's beats per minute"},
        {"rows back in time", head + "rows 1:0-1 1 0.5\n", "demo.sync:4: the played rows must start later and later"},
        {"rows too short", head + "rows 1:0-1 2 0.0001\n", "demo.sync:4: the played rows must start later"},
        {"rows past the length", head + "rows 1:0-40 2 0.5\n", "demo.sync:4: a played row starts outside"},
        {"rows of an order the module lacks", head + "rows 2:0-1 3 0.5\n", "demo.sync:4: the range 2:0-1 is out"},
        {"rows after a track", track + "rows 1:0-1 3 0.5\n", "demo.sync:5: rows lines come before the first track"},
        {"a key outside a track", head + "0:0 1 linear\n", "demo.sync:4: \"0:0\" is neither a rows line nor"},
        {"malformed position", track + "  0-0 1 linear\n", "demo.sync:5: \"0-0\" is not a key's position (order:row)"},
        {"position out of range", track + "  0:1024 1 linear\n", "demo.sync:5: the key's position 0:1024 is out of"},
        {"value not a number", track + "  0:0 one linear\n", "demo.sync:5: a key is \"order:row value type\""},
        {"value not finite", track + "  0:0 inf linear\n", "demo.sync:5: a key is"},
        {"no type", track + "  0:0 1\n", "demo.sync:5: a key is"},
        {"unknown type", track + "  0:0 1 bezier\n", "demo.sync:5: unknown key type \"bezier\""},
        {"spline shape missing", track + "  0:0 1 tcb 0 0\n", "demo.sync:5: a tcb key ends with"},
        {"spline shape out of range", track + "  0:0 1 tcb 0 1.5 0\n", "demo.sync:5: a tcb key ends with"},
        {"more after a step key", track + "  0:0 1 step 0\n", "demo.sync:5: only a tcb key has more"},
        {"duplicate keys", track + "  0:2 1 linear\n  0:1 1 step\n  0:2 3 step\n",
         "demo.sync:7: a second key at 0:2 in track camera:fov"},
        {"duplicate tracks", track + "track camera:fov\n", "demo.sync:5: a second track named camera:fov"},
        {"a track without a name", head + "track   \n", "demo.sync:4: a track's name must be"},
        {"a module's position on a grid", stream + "track a\n  0:0 1 linear\n",
         "demo.sync:5: \"0:0\" is not a key's position (bar:beat:row)"},
        {"a beat past its bar", stream + "track a\n  0:4:0 1 linear\n", "demo.sync:5: the key's position 0:4:0"},
        {"truncated", track + "  0:0 1 linear\n", "demo.sync:5: the file ends without its end line (truncated?)"},
        {"cut in a line", track + "  0:0 1 lin", "demo.sync:5: unknown key type \"lin\""},
        {"text after the end", track + "end\nend\n", "demo.sync:6: text after the end line"},
        {"a zero byte", track + std::string("  0:0\0 1 linear\n", 16), "demo.sync:5: \"0:0"},
    };
    for (const BadFile &c : cases) {
        SyncDocument document;
        const ReadOutcome outcome = ParseSyncText(c.text, "demo.sync", document);
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_EQ(outcome.error.rfind(c.error, 0), 0u) << c.what << ": " << outcome.error;
        // A failed read must leave the document without any track, even when tracks came before
        // the error.
        EXPECT_EQ(document.tracks.Count(), 0u) << c.what << ": nothing half read is kept";
    }
}

TEST(SyncFile, WritingReplacesTheFileAtomicallyAndKeepsItsMode)
{
    TempDir folder;
    const std::string path = folder.file("demo.sync");
    WriteFile(path, std::string(kModuleText));
    // An unusual mode is set so the test can see that the write preserves it.
    chmod(path.c_str(), 0640);
    SyncDocument document = ModuleDocument();
    document.tracks.At(document.tracks.Find("flash")).SetKey({{0, 0, 1}, 7.0f, KeyType::Step});
    const WriteOutcome outcome = WriteSyncFile(path, document);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(ReadText(path), FormatSyncText(document));
    struct stat written {};
    ASSERT_EQ(stat(path.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0640u);
    // Only the target file remains, so any temporary file used during the write is gone.
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"demo.sync"}) << "no temporary file is left";
}

TEST(SyncFile, AFileThatCannotBeReadIsNeverReplaced)
{
    TempDir folder;
    const std::string path = folder.file("demo.sync");
    // The first 200 characters cut the text before its end line, so the file cannot be read.
    const std::string damaged = std::string(kModuleText).substr(0, 200);
    WriteFile(path, damaged);
    const WriteOutcome outcome = WriteSyncFile(path, ModuleDocument());
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.refused);
    EXPECT_NE(outcome.error.find("is left as it is: it could not be read"), std::string::npos) << outcome.error;
    EXPECT_EQ(ReadText(path), damaged);
    EXPECT_EQ(FolderNames(folder.path()).size(), 1u);

    const WriteOutcome nowhere = WriteSyncFile(folder.file("missing/demo.sync"), ModuleDocument());
    EXPECT_FALSE(nowhere.ok);
    // A missing folder makes the write fail without being a refusal, and the error names the path.
    EXPECT_FALSE(nowhere.refused);
    EXPECT_NE(nowhere.error.find("missing/demo.sync"), std::string::npos) << nowhere.error;
}
