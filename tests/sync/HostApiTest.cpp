// The library as a host calls it (VeltraSync.h): opening in play mode from
// a plain file and from the archive in each access mode, edit mode with the
// module unrolled and the file saved, the position calls, and the editing
// calls the live link makes.
#include "SyncTestSupport.h"

#include "support/ModuleWriter.h"
#include "support/SceneFixtures.h"
#include "sync/HostRecord.h"

#include <VeltraSync.h>

#include <cstdlib>

namespace {

// Orders 0 and 1 of the test module (0.12 s rows); a fade from 0:0 to 1:0.
const char kSyncText[] = "veltra-sync 1\n"
                         "module \"song.mod\" orders 2 seconds 15.36\n"
                         "rows 0:0-63 0 0.12\n"
                         "rows 1:0-63 7.68 0.12\n"
                         "track fade\n"
                         "  0:0 0 linear\n"
                         "  1:0 64 step\n"
                         "track look:hue\n"
                         "  0:32 0.5 step\n"
                         "  5:0 9 step\n"
                         "end\n";

// Zero-initialises the whole struct, so every field not set here, BeatsPerMinute among them,
// starts at 0, and sets Size to the struct's own size, which VeltraSyncOpen checks: one byte less
// is refused below. Quiet 1 keeps the missing-track line off standard error; the test that wants
// that line clears Quiet.
VeltraSyncSettings Settings(int mode, const char *fileName = "demo.sync", const char *musicName = nullptr)
{
    VeltraSyncSettings settings{};
    settings.Size = sizeof settings;
    settings.FileName = fileName;
    settings.MusicName = musicName;
    settings.Mode = mode;
    settings.Quiet = 1;
    return settings;
}

// Opens and expects status; the host (null on failure) and the message.
struct Opened {
    VeltraSyncHost *host = nullptr;
    int status = -1;
    // Zero-filled so an untouched message reads as empty.
    char message[512] = {};

    // Opens at construction so a test reads status, host and message together; the whole 512-byte
    // buffer is offered for the message.
    explicit Opened(const VeltraSyncSettings &settings) { status = VeltraSyncOpen(&settings, &host, message, sizeof message); }
    // Closes at end of scope, so each inner block ends its session before the next one opens.
    ~Opened() { VeltraSyncClose(host); }
    // Copies are deleted: two copies would both close the same host pointer.
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
};

// Sets VELTRA_SYNC for the life of the object.
class EnvironmentMode {
public:
    // The third argument 1 replaces any value already set; the destructor unsets it so later opens
    // see the variable absent, which means play mode.
    explicit EnvironmentMode(const char *value) { setenv("VELTRA_SYNC", value, 1); }
    ~EnvironmentMode() { unsetenv("VELTRA_SYNC"); }
};

class SyncFromEachAccessMode : public testing::TestWithParam<std::pair<DataAccess, Packing>> {};

// Names each instance after its access mode and packing, as AccessName spells them.
std::string ModeName(const testing::TestParamInfo<std::pair<DataAccess, Packing>> &info)
{
    return AccessName(info.param.first, info.param.second);
}

} // namespace

TEST_P(SyncFromEachAccessMode, PlayModeReadsTheFileThroughTheEnginesFileAccess)
{
    const auto [access, packing] = GetParam();
    // The sync text and a two-order module are stored in the access mode and packing under test.
    SceneData data(access, {TextFile("demo.sync", kSyncText), DataFile{"song.mod", MakeTestModule(2)}}, packing);

    void *bytes = nullptr;
    unsigned long size = 0;
    // VeltraReadDataFile returns 1 and a buffer holding the bytes plus a terminating 0, so it
    // reads as a C string; size counts only the bytes, which is sizeof kSyncText less the array's
    // own terminator.
    ASSERT_EQ(VeltraReadDataFile("demo.sync", &bytes, &size), 1);
    EXPECT_EQ(std::string(static_cast<const char *>(bytes)), kSyncText) << "the bytes, then a 0";
    EXPECT_EQ(size, sizeof kSyncText - 1);
    VeltraFreeDataFile(bytes);
    // A missing file returns 0 and leaves the outputs null and 0.
    EXPECT_EQ(VeltraReadDataFile("absent.sync", &bytes, &size), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0u);

    Opened opened(Settings(VELTRA_SYNC_PLAY, "demo.sync", "song.mod"));
    ASSERT_EQ(opened.status, VELTRA_SYNC_OK) << opened.message;
    // The module has orders 0 and 1 only, so look:hue's key at 5:0 is reported, yet the file still
    // opens OK.
    EXPECT_STREQ(opened.message, "demo.sync: 1 key sits where the music never plays (kept, never used): look:hue 5:0");
    VeltraSyncHost *host = opened.host;
    EXPECT_EQ(VeltraSyncMode(host), VELTRA_SYNC_PLAY);
    const VeltraSyncTrack fade = VeltraSyncGetTrack(host, "fade");
    const VeltraSyncTrack hue = VeltraSyncGetTrack(host, "look:hue");
    // Asking for the same name again gives the same handle.
    EXPECT_EQ(VeltraSyncGetTrack(host, "fade"), fade);
    EXPECT_STREQ(VeltraSyncTrackName(host, hue), "look:hue");
    // Order 0 row 16 plus half a row is played row 16.5; fade runs linearly from 0 at played row 0
    // to 64 at played row 64 (1:0), so its value equals the row. look:hue's first key at 0:32
    // holds before it is reached, giving 0.5.
    VeltraSyncSetModuleRow(host, 0, 16, 0.5);
    EXPECT_FLOAT_EQ(VeltraSyncValue(host, fade), 16.5f);
    EXPECT_EQ(VeltraSyncValue(host, hue), 0.5f);
    // 1:10 lies past the step key at 1:0, so fade is 64.
    VeltraSyncSetModuleRow(host, 1, 10, 0.0);
    EXPECT_EQ(VeltraSyncValue(host, fade), 64.0f);
    EXPECT_EQ(VeltraSyncUnreachableKeys(host), 1u);
}

// Compressed packing is tried only with the cached archive.
INSTANTIATE_TEST_SUITE_P(Modes, SyncFromEachAccessMode,
                         testing::Values(std::pair(DataAccess::PlainFiles, Packing::Stored),
                                         std::pair(DataAccess::ArchiveDirect, Packing::Stored),
                                         std::pair(DataAccess::ArchiveCached, Packing::Stored),
                                         std::pair(DataAccess::ArchiveCached, Packing::Compressed)),
                         ModeName);

TEST(SyncHost, PlayModeRefusesAMissingOrBadFileWithItsReason)
{
    SceneData data(DataAccess::PlainFiles, {TextFile("bad.sync", "veltra-sync 1\nmodule \"m\" orders 1 seconds 9\n")});
    {
        Opened opened(Settings(VELTRA_SYNC_PLAY, "absent.sync"));
        EXPECT_EQ(opened.status, VELTRA_SYNC_NO_FILE);
        EXPECT_EQ(opened.host, nullptr);
        EXPECT_STREQ(opened.message, "absent.sync: there is no such file or archive member");
    }
    Opened opened(Settings(VELTRA_SYNC_PLAY, "bad.sync"));
    EXPECT_EQ(opened.status, VELTRA_SYNC_FILE_REFUSED);
    EXPECT_STREQ(opened.message, "bad.sync:2: the file ends without its end line (truncated?)");
    // A short buffer gets the message's start; no buffer at all is fine.
    VeltraSyncSettings settings = Settings(VELTRA_SYNC_PLAY, "bad.sync");
    VeltraSyncHost *host = nullptr;
    // Nine bytes fit the eight characters of bad.sync and a terminator, so the copied message
    // stops exactly at the file name.
    char small[9];
    EXPECT_EQ(VeltraSyncOpen(&settings, &host, small, sizeof small), VELTRA_SYNC_FILE_REFUSED);
    EXPECT_STREQ(small, "bad.sync");
    // With no buffer the status is still reported.
    EXPECT_EQ(VeltraSyncOpen(&settings, &host, nullptr, 0), VELTRA_SYNC_FILE_REFUSED);
}

TEST(SyncHost, SettingsOutOfRangeAreRefused)
{
    // Six refusals plus a null settings pointer: a Size one byte short, an empty file name, mode
    // 7, edit mode with no MusicName, 5000 beats a minute, and a newline in the file name.
    VeltraSyncSettings wrongSize = Settings(VELTRA_SYNC_PLAY);
    wrongSize.Size -= 1;
    VeltraSyncSettings noName = Settings(VELTRA_SYNC_PLAY, "");
    VeltraSyncSettings badMode = Settings(7);
    VeltraSyncSettings editWithoutModule = Settings(VELTRA_SYNC_EDIT);
    VeltraSyncSettings badGrid = Settings(VELTRA_SYNC_PLAY);
    badGrid.BeatsPerMinute = 5000;
    VeltraSyncSettings controlInName = Settings(VELTRA_SYNC_PLAY, "demo\n.sync");
    const VeltraSyncSettings *refused[] = {&wrongSize, &noName,        &badMode, &editWithoutModule,
                                           &badGrid,   &controlInName, nullptr};
    for (const VeltraSyncSettings *settings : refused) {
        VeltraSyncHost *host = nullptr;
        char message[256];
        EXPECT_EQ(VeltraSyncOpen(settings, &host, message, sizeof message), VELTRA_SYNC_BAD_SETTINGS) << message;
        EXPECT_EQ(host, nullptr);
        // Every settings message begins with "VeltraSync: ", checked by rfind at position 0.
        EXPECT_EQ(std::string(message).rfind("VeltraSync: ", 0), 0u) << message;
    }
    // Bad settings are reported even with a null host pointer and no message buffer.
    EXPECT_EQ(VeltraSyncOpen(&wrongSize, nullptr, nullptr, 0), VELTRA_SYNC_BAD_SETTINGS);
}

TEST(SyncHost, TheEnvironmentChoosesTheModeWhenTheSettingsLeaveItOpen)
{
    SceneData data(DataAccess::PlainFiles, {TextFile("demo.sync", kSyncText), DataFile{"song.mod", MakeTestModule(2)}});
    // VELTRA_SYNC_FROM_ENVIRONMENT leaves the choice to VELTRA_SYNC: unset opens in play mode,
    // "edit" in edit mode, anything else is refused as bad settings.
    const VeltraSyncSettings settings = Settings(VELTRA_SYNC_FROM_ENVIRONMENT, "demo.sync", "song.mod");
    {
        Opened opened(settings);
        ASSERT_EQ(opened.status, VELTRA_SYNC_OK) << opened.message;
        EXPECT_EQ(VeltraSyncMode(opened.host), VELTRA_SYNC_PLAY) << "unset: play";
    }
    {
        EnvironmentMode edit("edit");
        Opened opened(settings);
        ASSERT_EQ(opened.status, VELTRA_SYNC_OK) << opened.message;
        EXPECT_EQ(VeltraSyncMode(opened.host), VELTRA_SYNC_EDIT);
    }
    EnvironmentMode bogus("record");
    Opened opened(settings);
    EXPECT_EQ(opened.status, VELTRA_SYNC_BAD_SETTINGS);
    EXPECT_STREQ(opened.message, "VeltraSync: VELTRA_SYNC must be \"edit\" or \"play\", not \"record\"");
}

TEST(SyncHost, PlayModeSaysWhichTracksTheFileLacks)
{
    SceneData data(DataAccess::PlainFiles, {TextFile("demo.sync", kSyncText)});
    VeltraSyncSettings settings = Settings(VELTRA_SYNC_PLAY);
    // Quiet 0 lets the missing-track line reach standard error, which is captured here.
    settings.Quiet = 0;
    testing::internal::CaptureStderr();
    Opened opened(settings);
    // The file has no camera:roll, yet a handle comes back whose value is 0; a name with a leading
    // space and a null name get VELTRA_SYNC_NO_TRACK instead.
    const VeltraSyncTrack missing = VeltraSyncGetTrack(opened.host, "camera:roll");
    EXPECT_EQ(VeltraSyncGetTrack(opened.host, " padded"), VELTRA_SYNC_NO_TRACK);
    EXPECT_EQ(VeltraSyncGetTrack(opened.host, nullptr), VELTRA_SYNC_NO_TRACK);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("demo.sync has no track camera:roll: its value is 0\n"), std::string::npos) << said;
    EXPECT_EQ(VeltraSyncValue(opened.host, missing), 0.0f);
    EXPECT_EQ(VeltraSyncValue(opened.host, VELTRA_SYNC_NO_TRACK), 0.0f);
    // An id that no track has gives an empty name.
    EXPECT_STREQ(VeltraSyncTrackName(opened.host, 99), "");
    char message[64];
    // Saving needs edit mode.
    EXPECT_EQ(VeltraSyncSave(opened.host, message, sizeof message), VELTRA_SYNC_NOT_EDITING);
}

TEST(SyncHost, ThePositionComesFromRowsFractionsClocksAndSeconds)
{
    SceneData data(DataAccess::PlainFiles, {TextFile("demo.sync", kSyncText)});
    Opened opened(Settings(VELTRA_SYNC_PLAY));
    VeltraSyncHost *host = opened.host;
    const VeltraSyncTrack fade = VeltraSyncGetTrack(host, "fade");
    char label[16];

    // So 0:63 plus 1 gives played row 64, the first row of order 1.
    VeltraSyncSetModuleRow(host, 0, 63, 7.0); // a fraction is at most 1
    EXPECT_EQ(VeltraSyncPlayedRow(host), 64.0);
    VeltraSyncSetModuleRow(host, 9, 9, 0.5); // never played: the position holds
    EXPECT_EQ(VeltraSyncPlayedRow(host), 64.0);
    // 64.7 lies in the first row of order 1, written 1:0; the return is the label's length, 3.
    // Played row 128 is past the two orders of 64 rows, so there is no label and the return is 0.
    EXPECT_EQ(VeltraSyncLabel(host, 64.7, label, sizeof label), 3u);
    EXPECT_STREQ(label, "1:0");
    EXPECT_EQ(VeltraSyncLabel(host, 128.0, label, sizeof label), 0u);

    // The clock: the row starts when it is first set; 0.03 s of a 0.12 s row.
    VeltraSyncSetModuleRowAtClock(host, 0, 10, 100.0);
    // The first call at a clock fixes when row 10 began, so the position is the row itself.
    EXPECT_EQ(VeltraSyncPlayedRow(host), 10.0);
    VeltraSyncSetModuleRowAtClock(host, 0, 10, 100.03);
    // 0.03 s into a 0.12 s row is a quarter: 10.25, and fade's value matches the row.
    EXPECT_NEAR(VeltraSyncPlayedRow(host), 10.25, 1e-9);
    EXPECT_NEAR(VeltraSyncValue(host, fade), 10.25f, 1e-5);
    VeltraSyncSetModuleRowAtClock(host, 0, 10, 101.0); // late: just below the next row
    // A whole second later the row is held just under 11 rather than run into the next row.
    EXPECT_LT(VeltraSyncPlayedRow(host), 11.0);
    EXPECT_GT(VeltraSyncPlayedRow(host), 10.999);
    // Naming row 11 moves the position on at once.
    VeltraSyncSetModuleRowAtClock(host, 0, 11, 101.0);
    EXPECT_EQ(VeltraSyncPlayedRow(host), 11.0);

    // Order 1 starts at 7.68 s in the rows lines; 0.06 s is half a 0.12 s row, so played row 64.5.
    VeltraSyncSetTime(host, 7.68 + 0.06); // half of row 1:0
    EXPECT_NEAR(VeltraSyncPlayedRow(host), 64.5, 1e-9);
    // Past the music's 15.36 s the position stays at the end, played row 128.
    VeltraSyncSetTime(host, 99.0);
    EXPECT_EQ(VeltraSyncPlayedRow(host), 128.0);
}

TEST(SyncHost, EditModeUnrollsTheModuleAndSavesWhatChanged)
{
    // The module plays pattern 0, 1, then 0 again: three orders; there is no sync file yet.
    SceneData data(DataAccess::PlainFiles, {DataFile{"song.mod", MakeTestModule({0, 1, 0}, {})}});
    const std::string path = data.folder().file("demo.sync");
    {
        Opened opened(Settings(VELTRA_SYNC_EDIT, "demo.sync", "song.mod"));
        ASSERT_EQ(opened.status, VELTRA_SYNC_OK) << opened.message;
        // With no file to read, the message is empty.
        EXPECT_STREQ(opened.message, "") << "a new file";
        const VeltraSyncTrack roll = VeltraSyncGetTrack(opened.host, "camera:roll");
        EXPECT_EQ(VeltraSyncTrackCount(opened.host), 1u);
        // Asking for a track in edit mode creates it: the count becomes 1 and the first track gets
        // id 0.
        EXPECT_EQ(roll, 0u);
        // The editor keys the roll at 2:0, the second use of pattern 0.
        SyncSession &session = *opened.host->session;
        ASSERT_TRUE(session.SetKey(roll, ModuleKey(2, 0, 90.0f, KeyType::Step)));
        // At 0:0, before the key at 2:0, the only key holds.
        VeltraSyncSetModuleRow(opened.host, 0, 0, 0.0);
        EXPECT_EQ(VeltraSyncValue(opened.host, roll), 90.0f);
        char message[128];
        ASSERT_EQ(VeltraSyncSave(opened.host, message, sizeof message), VELTRA_SYNC_OK) << message;
    }
    const std::vector<uint8_t> saved = ReadFile(path);
    // The header now names three orders and 23.04 s, which is 3 orders of 64 rows at 0.12 s.
    EXPECT_EQ(std::string(saved.begin(), saved.end()).rfind("veltra-sync 1\nmodule \"song.mod\" orders 3 seconds 23.04\n", 0),
              0u);
    // Opening the saved file in play mode gives the key back.
    Opened played(Settings(VELTRA_SYNC_PLAY, "demo.sync", "song.mod"));
    ASSERT_EQ(played.status, VELTRA_SYNC_OK) << played.message;
    const VeltraSyncTrack roll = VeltraSyncGetTrack(played.host, "camera:roll");
    VeltraSyncSetModuleRow(played.host, 0, 0, 0.0);
    EXPECT_EQ(VeltraSyncValue(played.host, roll), 90.0f) << "held before the key";
    VeltraSyncSetModuleRow(played.host, 2, 5, 0.0);
    EXPECT_EQ(VeltraSyncValue(played.host, roll), 90.0f);
}

TEST(SyncHost, EditModeWarnsOfAFileMadeForOtherMusicAndKeepsEveryKey)
{
    SceneData data(DataAccess::PlainFiles, {TextFile("demo.sync", kSyncText), DataFile{"other.mod", MakeTestModule(1)}});
    // other.mod has one order of 7.68 s, so fade's key at 1:0 and look:hue's at 5:0 can no longer
    // be reached.
    Opened opened(Settings(VELTRA_SYNC_EDIT, "demo.sync", "other.mod"));
    ASSERT_EQ(opened.status, VELTRA_SYNC_OK) << opened.message;
    EXPECT_STREQ(opened.message,
                 "demo.sync was made for other music (made for song.mod, 2 orders, 15.36 s; playing other.mod, 1 "
                 "orders, 7.68 s): every key is kept\n"
                 "demo.sync: 2 keys sit where the music never plays (kept, never used): fade 1:0, look:hue 5:0");
    // The saved file names other.mod and keeps both keys of each track.
    char message[128];
    ASSERT_EQ(VeltraSyncSave(opened.host, message, sizeof message), VELTRA_SYNC_OK) << message;
    SyncDocument saved;
    const std::vector<uint8_t> bytes = ReadFile(data.folder().file("demo.sync"));
    ASSERT_TRUE(ParseSyncText(std::string(bytes.begin(), bytes.end()), "demo.sync", saved).ok);
    EXPECT_EQ(saved.music.name, "other.mod");
    EXPECT_EQ(saved.tracks.At(saved.tracks.Find("fade")).Keys().size(), 2u);
    EXPECT_EQ(saved.tracks.At(saved.tracks.Find("look:hue")).Keys().size(), 2u);
}

TEST(SyncHost, EditModeRefusesToOpenOrOverwriteAFileItCannotRead)
{
    SceneData data(DataAccess::PlainFiles,
                   {TextFile("bad.sync", "veltra-sync 9\n"), TextFile("demo.sync", kSyncText),
                    TextFile("notes.txt", "no module"), DataFile{"song.mod", MakeTestModule(2)}});
    {
        // Version 9 is refused with the file and line.
        Opened opened(Settings(VELTRA_SYNC_EDIT, "bad.sync", "song.mod"));
        EXPECT_EQ(opened.status, VELTRA_SYNC_FILE_REFUSED);
        EXPECT_STREQ(opened.message, "bad.sync:1: unknown version \"9\" (this library reads version 1)");
    }
    {
        // A music file that libopenmpt cannot read gets its own status.
        Opened opened(Settings(VELTRA_SYNC_EDIT, "demo.sync", "notes.txt"));
        EXPECT_EQ(opened.status, VELTRA_SYNC_MUSIC_REFUSED);
        EXPECT_STREQ(opened.message, "notes.txt is not a module libopenmpt reads");
    }
    Opened opened(Settings(VELTRA_SYNC_EDIT, "demo.sync", "song.mod"));
    ASSERT_EQ(opened.status, VELTRA_SYNC_OK) << opened.message;
    // The file on disk is replaced after opening; Save reads it again and leaves it untouched when
    // it no longer parses, quoting the parse error.
    WriteFile(data.folder().file("demo.sync"), std::string("veltra-sync 1\ngarbage\n"));
    char message[256];
    EXPECT_EQ(VeltraSyncSave(opened.host, message, sizeof message), VELTRA_SYNC_FILE_REFUSED);
    EXPECT_EQ(std::string(message).rfind("demo.sync is left as it is: it could not be read (demo.sync:2: ", 0), 0u)
        << message;
}

TEST(SyncHost, TheEditorsRequestsReachTheTracksAndTheHostsCalls)
{
    SceneData data(DataAccess::PlainFiles, {TextFile("demo.sync", kSyncText), DataFile{"song.mod", MakeTestModule(2)}});
    Opened opened(Settings(VELTRA_SYNC_EDIT, "demo.sync", "song.mod"));
    ASSERT_EQ(opened.status, VELTRA_SYNC_OK) << opened.message;
    SyncSession &session = *opened.host->session;
    // Collects each host call as a line of text.
    struct Calls {
        std::vector<std::string> seen;
    } calls;
    // Zero-initialised; Context is handed back as the first argument to Seek and Pause.
    VeltraSyncHostCalls hostCalls{};
    hostCalls.Context = &calls;
    hostCalls.Seek = [](void *context, unsigned order, unsigned row, double seconds) {
        static_cast<Calls *>(context)->seen.push_back("seek " + std::to_string(order) + ":" + std::to_string(row) +
                                                     " " + std::to_string(seconds));
    };
    hostCalls.Pause = [](void *context, int paused) {
        static_cast<Calls *>(context)->seen.push_back("pause " + std::to_string(paused));
    };
    VeltraSyncSetHostCalls(opened.host, &hostCalls);

    const uint32_t fade = VeltraSyncGetTrack(opened.host, "fade");
    // Played row 96 is order 1 row 32; its time is 7.68 + 32 × 0.12 = 11.52 s, which is what Seek
    // is given. fade reads 64 after the step key at 1:0.
    session.Seek(64 + 32);
    EXPECT_EQ(VeltraSyncPlayedRow(opened.host), 96.0);
    EXPECT_EQ(VeltraSyncValue(opened.host, fade), 64.0f);
    // The key at 1:0 pass 1 goes once; a second delete finds nothing.
    EXPECT_TRUE(session.DeleteKey(fade, {1, 0, 1}));
    EXPECT_FALSE(session.DeleteKey(fade, {1, 0, 1}));
    EXPECT_EQ(VeltraSyncValue(opened.host, fade), 0.0f) << "the first key holds on";
    // Row 2000 lies outside an order's 64 rows; track 99 does not exist.
    EXPECT_FALSE(session.SetKey(fade, {{1, 2000, 1}, 1.0f, KeyType::Step})) << "out of range";
    EXPECT_FALSE(session.SetKey(99, ModuleKey(0, 0, 1.0f))) << "no such track";
    session.SetPaused(true);
    EXPECT_EQ(VeltraSyncPaused(opened.host), 1);
    // look:hue is forgotten, so the save below leaves it out.
    session.ForgetTrack(VeltraSyncGetTrack(opened.host, "look:hue"));
    // With the calls removed, the unpause below is not recorded, leaving two entries;
    // std::to_string prints the seconds with six decimals.
    VeltraSyncSetHostCalls(opened.host, nullptr);
    session.SetPaused(false);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"seek 1:32 11.520000", "pause 1"}));

    char message[128];
    ASSERT_EQ(VeltraSyncSave(opened.host, message, sizeof message), VELTRA_SYNC_OK) << message;
    const std::vector<uint8_t> saved = ReadFile(data.folder().file("demo.sync"));
    const std::string text(saved.begin(), saved.end());
    // fade keeps only its 0:0 key.
    EXPECT_NE(text.find("track fade\n  0:0 0 linear\nend\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("look:hue"), std::string::npos) << "a forgotten track is left out";
}

TEST(SyncHostDeathTest, ASyncFileAbove512KiBReadCachedEndsTheProcessAsEveryCachedFileDoes)
{
    // The text is padded with newlines to 600 KiB, past the 512 KiB a cached file may hold.
    std::string large = kSyncText;
    large.resize(600 * 1024, '\n');
    SceneData data(DataAccess::ArchiveCached, {TextFile("demo.sync", large)});
    const VeltraSyncSettings settings = Settings(VELTRA_SYNC_PLAY);
    VeltraSyncHost *host = nullptr;
    // EXPECT_EXIT runs the open in a child process, which must exit with code 1 and that message
    // on standard error.
    EXPECT_EXIT(VeltraSyncOpen(&settings, &host, nullptr, 0), testing::ExitedWithCode(1),
                "The File Size Is Too Large To Be Cached While Loading");
}
