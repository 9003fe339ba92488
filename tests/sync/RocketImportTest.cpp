// GNU Rocket's XML save file read, its rows moved onto played rows, and the
// veltra-sync-tool program that does both, run as a user runs it.
#include "SyncTestSupport.h"

#include "support/ModuleWriter.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "sync/SyncFile.h"
#include "tools/sync-tool/RocketImport.h"

#include <fstream>

namespace {

// Two tracks: the first has four keys with interpolation 1, 2, 3 and 0; the second is self-closing
// and has no keys.
const char kRocket[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<tracks rows=\"10000\" startRow=\"0\" endRow=\"10000\" highlightRowStep=\"8\">\n"
                       "    <track name=\"camera:rot.y\" folded=\"0\" muteKeyCount=\"0\" color=\"ffb27474\">\n"
                       "        <key row=\"0\" value=\"0.000000\" interpolation=\"1\" />\n"
                       "        <key row=\"32\" value=\"1.500000\" interpolation=\"2\" />\n"
                       "        <key row=\"64\" value=\"-2\" interpolation=\"3\" />\n"
                       "        <key row=\"96\" value=\"7\" interpolation=\"0\" />\n"
                       "    </track>\n"
                       "    <track name=\"flash\"/>\n"
                       "</tracks>\n";

std::vector<RocketTrack> ReadRocket(const std::string &text)
{
    // The read is only EXPECTed to succeed, so a failure still returns whatever tracks were filled
    // in.
    std::vector<RocketTrack> tracks;
    std::string error;
    EXPECT_TRUE(ReadRocketText(text, "t.rocket", tracks, error)) << error;
    return tracks;
}

std::string Keys(const SyncDocument &document, const std::string &name)
{
    const Track &track = document.tracks.At(document.tracks.Find(name));
    std::string keys;
    for (const SyncKey &key : track.Keys())
        keys += document.timeBase.Label(key.position) + "=" + std::to_string(int(key.value * 10)) + " " +
                KeyTypeName(key.type) + ";";
    return keys;
}

} // namespace

TEST(SyncRocket, TracksAndKeysAreReadWithTheirInterpolation)
{
    const std::vector<RocketTrack> tracks = ReadRocket(kRocket);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].name, "camera:rot.y");
    ASSERT_EQ(tracks[0].keys.size(), 4u);
    EXPECT_EQ(tracks[0].keys[1].row, 32u);
    EXPECT_EQ(tracks[0].keys[1].value, 1.5f);
    EXPECT_EQ(tracks[0].keys[2].interpolation, 3u);
    EXPECT_TRUE(tracks[1].keys.empty());
}

TEST(SyncRocket, BadFilesAreRefusedNamingTheLine)
{
    const struct {
        std::string text;
        const char *error;
    } cases[] = {
        {"<tracks>\n<track>\n", "t.rocket:2: a track without a name"},
        {"<tracks>\n<key row=\"1\" value=\"1\"/>\n", "t.rocket:2: a key outside a track"},
        {"<tracks><track name=\"a\">\n<key row=\"-1\" value=\"1\"/>", "t.rocket:2: a key's row must be"},
        {"<tracks><track name=\"a\">\n<key row=\"1\" value=\"nan\"/>", "t.rocket:2: a key's value must be"},
        {"<tracks><track name=\"a\">\n\n<key row=\"1\" value=\"1\" interpolation=\"4\"/>",
         "t.rocket:3: a key's interpolation must be"},
        {"<tracks><track name=\"a\">\n<key row=\"1\" value=\"1\"", "t.rocket:2: not XML GNU Rocket writes: "},
        {"not xml at all", "t.rocket:1: not XML GNU Rocket writes: "},
    };
    // Only the start of each error is compared (rfind at 0). The line number is the line where the
    // bad element appears.
    for (const auto &c : cases) {
        std::vector<RocketTrack> tracks;
        std::string error;
        EXPECT_FALSE(ReadRocketText(c.text, "t.rocket", tracks, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(SyncRocket, RowsGoToThePlayedRowStartingNearestTheirTime)
{
    // Played rows of 0.12 s (orders 0, 1 and 3); Rocket rows of 60 / (125 * 16) = 0.03 s, from 0.06 s.
    SyncDocument document;
    // Orders 0, 1 and 3 are played, with 64 rows each at 0.12 s. The music ends at 3 × 64 × 0.12 =
    // 23.04 s.
    document.timeBase = ModuleRows({0, 1, 3}, 64, 0.12);
    // Both tracks start with one key at 0:5. The import replaces "flash" and leaves "kept"
    // untouched.
    document.tracks.At(document.tracks.FindOrAdd("flash", document.timeBase)).SetKey(ModuleKey(0, 5, 1.0f));
    document.tracks.At(document.tracks.FindOrAdd("kept", document.timeBase)).SetKey(ModuleKey(0, 5, 1.0f));
    std::vector<std::string> warnings;
    std::string error;
    const std::vector<RocketTrack> tracks = {
        {"camera:rot.y", {{0, 1.0f, 1}, {2, 2.0f, 2}, {5, 3.0f, 3}, {6, 4.0f, 0}, {256 + 2, 5.0f, 1}, {6400, 6.0f, 0}}},
        {"flash", {{14, 7.0f, 0}}},
    };
    // 125 bpm and 16 rows a beat give 60 / (125 × 16) = 0.03 s a Rocket row, starting at 0.06 s.
    // Rocket row 258 falls at 0.06 + 258 × 0.03 = 7.8 s, which is played row 65 = order 1, row 1.
    ASSERT_TRUE(ImportRocketTracks(tracks, {125.0, 16.0, 0.06}, document, warnings, error)) << error;
    // Rocket rows at 0.06, 0.12, 0.21, 0.24, 7.8 s: played rows 0.5 (up to 1), 1, 1.75 and 2 (both 2), 65.
    EXPECT_EQ(Keys(document, "camera:rot.y"), "0:1=20 smooth;0:2=40 step;1:1=50 linear;");
    // Rocket row 14 falls at 0.48 s, which is played row 4. The old key at 0:5 is gone.
    EXPECT_EQ(Keys(document, "flash"), "0:4=70 step;") << "replaced";
    EXPECT_EQ(Keys(document, "kept"), "0:5=10 linear;");
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "camera:rot.y row 2 falls on 0:1 as row 0 does: the later row is kept",
                            "camera:rot.y row 6 falls on 0:2 as row 5 does: the later row is kept",
                            "camera:rot.y row 6400 (192.060000 s) is past the music's end: left out"}));

    const std::vector<RocketTrack> badName = {{" padded", {}}};
    // A name with a leading space is refused as a whole.
    EXPECT_FALSE(ImportRocketTracks(badName, {125.0, 16.0, 0.0}, document, warnings, error));
    EXPECT_EQ(error.rfind("the track name \" padded\" is not one a sync file keeps", 0), 0u) << error;
}

TEST(SyncRocket, TheProgramImportsIntoANewFileAndIntoOneThatIsThere)
{
    TempDir folder;
    WriteFile(folder.file("song.mod"), MakeTestModule(2));
    WriteFile(folder.file("t.rocket"), std::string(kRocket));
    const std::string sync = folder.file("demo.sync");
    // 8 rows a beat give 0.06 s Rocket rows, so rows 32, 64 and 96 fall at 1.92, 3.84 and 5.76 s.
    ProgramRun run = RunProgram({VELTRA_SYNC_PROGRAM, "import-rocket", "--bpm", "125", "--rows-per-beat", "8",
                                 "--module", folder.file("song.mod"), folder.file("t.rocket"), sync});
    ASSERT_EQ(run.status, 0) << run.err;
    SyncDocument document;
    const std::vector<uint8_t> bytes = ReadFile(sync);
    ASSERT_TRUE(ParseSyncText(std::string(bytes.begin(), bytes.end()), "demo.sync", document).ok);
    EXPECT_EQ(document.music.name, "song.mod");
    // Rocket rows of 0.06 s: rows 32, 64 and 96 are played rows 16, 32 and 48.
    EXPECT_EQ(Keys(document, "camera:rot.y"), "0:0=0 linear;0:16=15 smooth;0:32=-20 ramp;0:48=70 step;");

    ProgramRun check = RunProgram({VELTRA_SYNC_PROGRAM, "check", sync});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("camera:rot.y: 4 keys"), std::string::npos) << check.out;

    // Into the file that is there, at a coarser grid: rows of 0.24 s from 0.12 s.
    ProgramRun again = RunProgram({VELTRA_SYNC_PROGRAM, "import-rocket", "--bpm", "125", "--rows-per-beat", "2",
                                   "--offset", "0.12", folder.file("t.rocket"), sync});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<uint8_t> rewritten = ReadFile(sync);
    ASSERT_TRUE(ParseSyncText(std::string(rewritten.begin(), rewritten.end()), "demo.sync", document).ok);
    // Row 0 at 0.12 s is played row 1. Row 32 at 0.12 + 32 × 0.24 = 7.8 s is played row 65 = 1:1.
    // Row 64 at 15.48 s is past the module's end.
    EXPECT_EQ(Keys(document, "camera:rot.y"), "0:1=0 linear;1:1=15 smooth;") << "rows 64 and 96 are past the end";
    EXPECT_NE(again.err.find("row 64 (15.480000 s) is past the music's end"), std::string::npos) << again.err;
}

TEST(SyncRocket, TheProgramWritesNothingWhenAFileDoesNotRead)
{
    TempDir folder;
    WriteFile(folder.file("bad.rocket"), std::string("<tracks><track>"));
    WriteFile(folder.file("t.rocket"), std::string(kRocket));
    WriteFile(folder.file("demo.sync"), std::string("veltra-sync 1\n"));
    const struct {
        std::vector<std::string> arguments;
        const char *error;
    } cases[] = {
        {{"import-rocket", "--bpm", "125", "--rows-per-beat", "8", folder.file("bad.rocket"), folder.file("demo.sync")},
         "bad.rocket:1: a track without a name"},
        {{"import-rocket", "--bpm", "125", "--rows-per-beat", "8", folder.file("t.rocket"), folder.file("demo.sync")},
         "demo.sync:1: the file ends before the music it was made for"},
        {{"import-rocket", "--bpm", "125", "--rows-per-beat", "8", folder.file("t.rocket"), folder.file("new.sync")},
         "new.sync is not there: a new file needs --module or --stream"},
        {{"import-rocket", "--rows-per-beat", "8", folder.file("t.rocket"), folder.file("new.sync")}, "usage:"},
        {{"check", folder.file("demo.sync")}, "demo.sync:1: the file ends before"},
        {{"rows", folder.file("t.rocket")}, "t.rocket is not a module libopenmpt reads"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), VELTRA_SYNC_PROGRAM);
        const ProgramRun run = RunProgram(arguments);
        // Every failure must exit with status 1, and its message must appear in stderr.
        EXPECT_EQ(run.status, 1) << c.arguments[0];
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    const std::vector<uint8_t> bytes = ReadFile(folder.file("demo.sync"));
    // The existing file is byte for byte unchanged, and new.sync was never created.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "veltra-sync 1\n");
    EXPECT_FALSE(std::ifstream(folder.file("new.sync")).good());
}
