// The pieces of veltra-view --watch: the files a scene names, the watch on
// their folders, the snapshot, the engine's tables, the check's message and
// the playback kept over a reload.
#include "support/LwobWriter.h"
#include "support/SceneScript.h"
#include "support/TempDir.h"
#include "tools/view/EngineLedger.h"
#include "tools/view/FileWatch.h"
#include "tools/view/Glyphs.h"
#include "tools/view/Playback.h"
#include "tools/view/PreparedView.h"
#include "tools/view/SceneCheck.h"
#include "tools/view/SceneFiles.h"
#include "tools/view/Stage.h"
#include "tools/view/ViewOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

Bytes TwoSurfaces(const std::string &image, const std::string &glow)
{
    return LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), SurfaceNamesChunk({"Wood", "Glow", "Plain"}),
                     PolygonsChunk({{{0, 1, 2}, 1}}),
                     SurfaceChunk("Wood", {NameSubChunk("CTEX", "Planar Image Map"), NameSubChunk("TIMG", image)}),
                     SurfaceChunk("Glow", {NameSubChunk("LTEX", "Planar Image Map"), NameSubChunk("TIMG", glow),
                                           NameSubChunk("CTEX", "Planar Image Map"),
                                           NameSubChunk("TIMG", "(none)")})});
}

SceneReferences References(std::set<std::string> images, int surfaces)
{
    SceneReferences references;
    references.images = std::move(images);
    references.surfaces = surfaces;
    return references;
}

// Reads changes until some come or a second passed.
FileWatch::Changes ChangesOf(FileWatch &watch)
{
    for (int i = 0; i < 100; ++i) {
        FileWatch::Changes changes = watch.Read();
        if (!changes.names.empty() || changes.folders)
            return changes;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace

// The value -3 after --start is taken as a negative frame, not as an option; --camera and --paused
// are read as well.
TEST(ViewerWatchOptions, WatchAndTheStartingPoint)
{
    ViewOptions options;
    ASSERT_TRUE(ReadViewOptions({"--watch", "--start", "-3", "--camera", "2", "--paused", "a.lws"}, options));
    EXPECT_TRUE(options.watch);
    EXPECT_EQ(options.start, -3);
    EXPECT_EQ(options.camera, 2);
    EXPECT_TRUE(options.paused);
    EXPECT_FALSE(options.check);

    // Defaults without options: no starting frame, camera 1, not paused, no watch.
    ViewOptions plain;
    ASSERT_TRUE(ReadViewOptions({"a.lws"}, plain));
    EXPECT_FALSE(plain.watch);
    EXPECT_EQ(plain.start, std::nullopt);
    EXPECT_EQ(plain.camera, 1);
    EXPECT_FALSE(plain.paused);

    ViewOptions check;
    ASSERT_TRUE(ReadViewOptions({"--check", "a.lws"}, check));
    EXPECT_TRUE(check.check);

    // Each of these must be refused: an archive with --watch or --check, --check with --paused,
    // camera 0 or a non-number, an empty or fractional start, and --start with no value after it.
    for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
             {"--watch", "demo.vdk", "a.lws"},
             {"--check", "demo.vdk", "a.lws"},
             {"--check", "--paused", "a.lws"},
             {"--camera", "0", "a.lws"},
             {"--camera", "x", "a.lws"},
             {"--start", "", "a.lws"},
             {"--start", "1.5", "a.lws"},
             {"a.lws", "--start"},
         }) {
        ViewOptions refused;
        EXPECT_FALSE(ReadViewOptions(words, refused)) << testing::PrintToString(words);
    }
    // --watch appears in the usage text, while --check is kept out of it.
    EXPECT_THAT(kViewUsage, testing::HasSubstr("--watch"));
    EXPECT_THAT(kViewUsage, testing::Not(testing::HasSubstr("--check"))) << "the check is the viewer's own";
}

TEST(ViewerWatchPlayback, StartsWhereAskedAndKeepsItsPlaceOverAReload)
{
    // Frames 0 to 9 with two cameras, as the checks below bear out. GoTo wraps over the ten-frame
    // loop: 12 becomes 12 - 10 = 2, and -1 becomes 9. Camera numbers count from 1, so 0 and 3 are
    // refused.
    Playback playback(0, 9, 2);
    playback.GoTo(12);
    EXPECT_EQ(playback.Frame(), 2) << "wrapped as playing would";
    playback.GoTo(-1);
    EXPECT_EQ(playback.Frame(), 9);
    EXPECT_TRUE(playback.ChooseCamera(2));
    EXPECT_FALSE(playback.ChooseCamera(3));
    EXPECT_FALSE(playback.ChooseCamera(0));
    playback.SetPaused(true);
    // The 'F' key turns on the frame rate shown; it is checked after the reloads.
    playback.Key('F');
    playback.GoTo(7.5);

    // With the new range 0 to 19 still holding frame 7.5 and camera 2, Rescene keeps frame,
    // camera, pause and frame-rate display as they were.
    playback.Rescene(0, 19, 3); // longer, and a camera more
    EXPECT_EQ(playback.Frame(), 7.5);
    EXPECT_EQ(playback.Camera(), 2);
    EXPECT_TRUE(playback.Paused());
    EXPECT_TRUE(playback.ShowsFrameRate());

    // 7.5 lies outside 10 to 14 and wraps into that five-frame loop as GoTo would: 7.5 + 5 = 12.5.
    playback.Rescene(10, 14, 3); // the frame is no longer in the loop
    EXPECT_EQ(playback.Frame(), 12.5);
    // With only one camera left, camera 2 falls back to camera 1. The status line shows the
    // frame's whole part, 12 for 12.5.
    playback.Rescene(10, 14, 1); // camera 2 is gone
    EXPECT_EQ(playback.Camera(), 1);
    EXPECT_EQ(playback.StatusLine(), "frame 12  camera 1  paused");

    // The unsigned value with all 32 bits set reads as frame -1; other values pass unchanged.
    EXPECT_EQ(SceneFrame(0xFFFFFFFFul), -1);
    EXPECT_EQ(SceneFrame(40), 40);
}

TEST(ViewerWatchSceneFiles, NamesAsTheEngineOpensThem)
{
    // EngineFileName keeps only the part after the last backslash or slash. It drops a leading
    // word before a blank and a trailing carriage return, and keeps three characters after the
    // first dot.
    EXPECT_EQ(EngineFileName("Objects\\square.lwo"), "square.lwo");
    EXPECT_EQ(EngineFileName("C:/Content/Images/wood.jpg"), "wood.jpg");
    EXPECT_EQ(EngineFileName("LoadObject Objects\\ship.lwo\r"), "ship.lwo");
    EXPECT_EQ(EngineFileName("my wood.jpg"), "wood.jpg") << "a blank ends a name";
    EXPECT_EQ(EngineFileName("ship.lwo.bak"), "ship.lwo") << "three characters after the first dot";

    const std::string scene = SceneHeader() + ObjectBlock("Objects\\a.lwo") + ObjectBlock("Objects\\b.lwo") +
                              ObjectBlock("a.lwo") + CameraBlock();
    // Every object block is listed in scene order, duplicates kept, whether lines end in LF or
    // CRLF.
    EXPECT_THAT(SceneObjectNames(scene), ElementsAre("a.lwo", "b.lwo", "a.lwo"));
    EXPECT_THAT(SceneObjectNames(WithCrLf(scene)), ElementsAre("a.lwo", "b.lwo", "a.lwo"));

    // Both the CTEX and LTEX images count, without their folders. The second TIMG on Glow reads
    // "(none)" and adds no image. Three surfaces are expected although only two surface chunks are
    // written.
    const ObjectReferences object = ReadObjectReferences(TwoSurfaces("Images\\wood.jpg", "C:\\glow.jpg"));
    EXPECT_THAT(object.images, ElementsAre("wood.jpg", "glow.jpg")) << "both stages; (none) is no image";
    EXPECT_EQ(object.surfaces, 3);
    // Bytes that are no object give no images rather than a failure.
    EXPECT_TRUE(ReadObjectReferences(TextBytes("not an object")).images.empty());
    Bytes cut = TwoSurfaces("Images\\wood.jpg", "glow.jpg");
    // Removing the last 20 bytes cuts into the last chunk, yet the surface count read before it
    // still stands.
    cut.resize(cut.size() - 20);
    EXPECT_EQ(ReadObjectReferences(cut).surfaces, 3) << "as far as the chunks can be followed";

    // The reader gives bytes only for a.lwo. b.lwo, which it cannot find, is still listed but adds
    // no images or surfaces.
    const SceneReferences references = ReadSceneReferences(scene, [](const std::string &name) {
        return name == "a.lwo" ? std::optional<std::vector<uint8_t>>(TwoSurfaces("wood.jpg", "glow.jpg"))
                               : std::nullopt;
    });
    // Objects are listed once each. Surfaces add up per load: a.lwo is named twice, so 3 + 3 = 6.
    EXPECT_THAT(references.objects, ElementsAre("a.lwo", "b.lwo"));
    EXPECT_THAT(references.images, UnorderedElementsAre("wood.jpg", "glow.jpg"));
    EXPECT_EQ(references.surfaces, 6) << "a.lwo loaded twice";
}

TEST(ViewerWatchLedger, ReleasesTheTexturesOnlyWhenALoadedImageChangedOrTheTablesWouldRunOut)
{
    // After a release two textures remain, as the final check shows. Loading one image and then
    // the status letters makes 2 + 1 + 22.
    EngineLedger ledger;
    ledger.Released();
    ledger.Loaded(References({"wood.jpg"}, 3));
    ledger.LoadedLetters(kStatusCharacters);
    EXPECT_EQ(ledger.Textures(), 2 + 1 + 22);
    EXPECT_EQ(ledger.Materials(), 3);

    // A change to files that are not loaded images, here the scene and an object, needs no
    // release.
    EXPECT_FALSE(ledger.NeedsRelease(References({"wood.jpg", "stone.jpg"}, 3), {"scene.lws", "square.lwo"}));
    EXPECT_TRUE(ledger.NeedsRelease(References({"wood.jpg"}, 3), {"wood.jpg"}));
    // stone.jpg is named but was never loaded, so a change to it needs no release.
    EXPECT_FALSE(ledger.NeedsRelease(References({"stone.jpg"}, 3), {"stone.jpg"})) << "not loaded yet";
    // Three materials are already loaded, so 124 more make 127 and force a release, while 123 more
    // make 126 and fit.
    EXPECT_TRUE(ledger.NeedsRelease(References({}, 124), {})) << "3 + 124 materials";
    EXPECT_FALSE(ledger.NeedsRelease(References({}, 123), {}));
    std::set<std::string> many;
    for (int i = 0; i < 230; ++i)
        many.insert("i" + std::to_string(i) + ".jpg");
    // With wood.jpg counted once, 2 + 1 + 230 + 22 = 255 textures fit. One more image makes 256
    // and needs a release.
    EXPECT_FALSE(ledger.NeedsRelease(References(many, 0), {})) << "2 + 1 + 230 + 22 textures fit";
    many.insert("one-more.jpg");
    EXPECT_TRUE(ledger.NeedsRelease(References(many, 0), {}));

    // A message's letters load while there is room.
    EXPECT_EQ(ledger.Showable("Error: No File"), "Error: No File");
    // Passing false loads no new letters: only letters among the status line's characters show,
    // here r and e, and the others become blanks.
    EXPECT_EQ(ledger.Showable("Error: No File", false), " rr r        e") << "only the status line's letters";
    // Starting from 25 textures, 226 more images bring the count to 251.
    for (int i = 0; i < 226; ++i)
        ledger.Loaded(References({"fill" + std::to_string(i) + ".jpg"}, 0));
    EXPECT_EQ(ledger.Textures(), 251);
    // X, Y, Z and ! are four letters not loaded yet; they take the count from 251 to 255, which
    // fits.
    EXPECT_EQ(ledger.Showable("XYZ!!"), "XYZ!!") << "four new letters fit";
    ledger.Loaded(References({"last.jpg"}, 0));
    // After one more image, X, Y and Z still show while each ! becomes a blank.
    EXPECT_EQ(ledger.Showable("XYZ!!"), "XYZ  ");
    ledger.Released();
    EXPECT_EQ(ledger.Textures(), 2);
}

TEST(ViewerWatchCheck, TheEnginesMessageInItsStandardError)
{
    // Text after the " : " prefix is kept and the line end is dropped.
    EXPECT_THAT(EngineMessage(" : Error: File Corrupted\n"), ElementsAre("Error: File Corrupted"));
    // The libEGL warning line is left out. "Error: wood.jpg" is kept although it has no prefix.
    // Carriage returns are removed, and OneLine joins the parts with " / ".
    EXPECT_THAT(EngineMessage("libEGL warning: no DRI\n : Can't Load JPeG\nError: wood.jpg\n"),
                ElementsAre("Can't Load JPeG", "Error: wood.jpg"));
    EXPECT_THAT(EngineMessage(" : Error: LWO Loading Error\r\n : Error: No File\r\n"),
                ElementsAre("Error: LWO Loading Error", "Error: No File"));
    EXPECT_TRUE(EngineMessage("").empty());
    EXPECT_EQ(OneLine({"Error: LWO Loading Error", "Error: No File"}), "Error: LWO Loading Error / Error: No File");
}

TEST(ViewerWatchCheck, TheMessageIsBrokenIntoLinesForTheScreen)
{
    // Lines are broken at blanks to fit the width. At width 30, "Error: Too Many Triangles In" has
    // 28 characters, and adding " One" would make 32.
    EXPECT_THAT(BreakLines({"Error: File Corrupted"}, 50), ElementsAre("Error: File Corrupted"));
    EXPECT_THAT(BreakLines({"Error: Too Many Triangles In One Surface - Must Be At Most 10922"}, 30),
                ElementsAre("Error: Too Many Triangles In", "One Surface - Must Be At Most", "10922"));
    // Each message starts a new line. A word longer than the width is cut into pieces: 25
    // characters at width 12 give 12, 12 and 1.
    EXPECT_THAT(BreakLines({"Can't Load JPeG", "Error: averyveryverylongname.jpg"}, 12),
                ElementsAre("Can't Load", "JPeG", "Error:", "averyveryver", "ylongname.jp", "g"));
    // A trailing blank is dropped rather than kept on the line. An empty message still gives one
    // empty line.
    EXPECT_THAT(BreakLines({"ends with a blank "}, 17), ElementsAre("ends with a blank"));
    EXPECT_THAT(BreakLines({""}, 10), ElementsAre(""));
}

TEST(ViewerWatchCheck, AProgramThatEndsWithoutTheEnginesWordsIsDescribed)
{
    TempDir folder;
    const std::string script = folder.file("check.sh");
    // The script prints to standard error its XDG_CONFIG_HOME, VELTRA_HEADLESS and its second
    // argument, then exits with status 3 and without any engine message.
    WriteFile(script, std::string("#!/bin/sh\necho \"$XDG_CONFIG_HOME $VELTRA_HEADLESS $2\" >&2\nexit 3\n"));
    fs::permissions(script, fs::perms::owner_all);
    SceneCheck check(script, "scene.lws", folder.file("private"));
    // Waits up to 500 × 10 ms, five seconds, for the check to end.
    for (int i = 0; i < 500 && !check.Ended(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(check.Ended());
    EXPECT_FALSE(check.Passed());
    // The message reports the exit status and then the program's own standard error. That shows
    // the config folder lies under the private folder, headless is 1 and the scene is the second
    // argument.
    EXPECT_THAT(check.Message(), ElementsAre("the check ended with status 3",
                                             folder.file("private") + "/config 1 scene.lws"));
    // The runtime folder under the private folder gets owner-only permissions.
    EXPECT_EQ(fs::status(folder.file("private/runtime")).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(ViewerWatchFiles, SavesInPlaceAndByRenameAreSeenByName)
{
    TempDir user;
    Put(user.file("scene.lws"), TextBytes("scene"));
    Put(user.file("Objects/square.lwo"), TextBytes("square"));
    Put(user.file("Objects/other.lwo"), TextBytes("other"));
    FileWatch watch;
    // Only the named files are watched, in the scene's folder and in Objects, which are the two
    // folders added.
    const FileWatch::Folders folders = watch.Watch(SceneFolders(user.file("scene.lws")), {"scene.lws", "square.lwo"});
    EXPECT_THAT(folders.added, ElementsAre(fs::path(user.path()), fs::path(user.file("Objects"))));

    // other.lwo is in a watched folder but is not named, so its write is not reported; only
    // scene.lws is.
    WriteFile(user.file("Objects/other.lwo"), TextBytes("not watched"));
    WriteFile(user.file("scene.lws"), TextBytes("saved in place"));
    EXPECT_THAT(ChangesOf(watch).names, ElementsAre("scene.lws"));

    // A save by rename is reported under the name it was renamed to, not the temporary one.
    WriteFile(user.file("Objects/.square.tmp"), TextBytes("saved by rename"));
    fs::rename(user.file("Objects/.square.tmp"), user.file("Objects/square.lwo"));
    EXPECT_THAT(ChangesOf(watch).names, ElementsAre("square.lwo"));

    fs::create_directory(user.file("Images"));
    // A new folder raises the folders flag, with no names. Watching again then adds just that
    // folder.
    const FileWatch::Changes folder = ChangesOf(watch);
    EXPECT_TRUE(folder.folders) << "a new folder to watch";
    EXPECT_THAT(watch.Watch(SceneFolders(user.file("scene.lws")), {"scene.lws"}).added,
                ElementsAre(fs::path(user.file("Images"))));
    // Watching only the root drops the two folders watched before, Objects and Images.
    EXPECT_EQ(watch.Watch({fs::path(user.path())}, {"scene.lws"}).dropped, 2);

    // The timer is due only once 0.2 s have passed since the last Note. After 10.15 it is due from
    // 10.35, so not at 10.3 but at 10.4.
    QuietTimer quiet(0.2);
    EXPECT_FALSE(quiet.Due(10));
    quiet.Note(10);
    quiet.Note(10.15);
    EXPECT_FALSE(quiet.Due(10.3)) << "0.2 s after the last change";
    EXPECT_TRUE(quiet.Due(10.4));
    quiet.Clear();
    EXPECT_FALSE(quiet.Pending());
}

TEST(ViewerWatchFiles, TheFoldersAreThoseTheStageLinksFromButTheViewersOwn)
{
    TempDir content;
    Put(content.file("Scenes/scene.lws"), TextBytes("scene"));
    Put(content.file("Objects/Cars/car.lwo"), TextBytes("car"));
    Put(content.file("Images/a.jpg"), TextBytes("a"));
    fs::create_directories(content.file(".git/objects"));
    fs::create_directories(content.file("veltra-view-AbCdEf"));
    fs::create_directories(content.file("Objects/Cars/Old/Older"));
    // Expected order: the scene's folder, its parent, then the parent's Images, Objects and
    // Objects/Cars. The .git folder, the veltra-view- folder and Objects/Cars/Old are left out.
    EXPECT_THAT(SceneFolders(content.file("Scenes/scene.lws")),
                ElementsAre(fs::path(content.file("Scenes")), fs::path(content.path()),
                            fs::path(content.file("Images")), fs::path(content.file("Objects")),
                            fs::path(content.file("Objects/Cars"))));
}

TEST(ViewerWatchSnapshot, CopiesTheFilesTheSceneNamesAndLinksTheRest)
{
    TempDir user;
    const std::string scene = SceneHeader() + ObjectBlock("Objects\\two.lwo") + CameraBlock();
    Put(user.file("scene.lws"), TextBytes(scene));
    Put(user.file("Objects/two.lwo"), TwoSurfaces("Images\\wood.jpg", "glow.jpg"));
    Put(user.file("Images/wood.jpg"), TextBytes("wood"));
    Put(user.file("Images/unused.jpg"), TextBytes("unused"));
    ViewOptions options;
    options.scene = user.file("scene.lws");
    options.watch = true;
    Stage stage;
    // A watched snapshot is staged, so the view opens the scene copy on the stage, not the user's
    // file.
    const Snapshot snapshot = PrepareSnapshot(options, stage, FindFlareImage());

    EXPECT_EQ(snapshot.view.scene, stage.file("scene.lws"));
    EXPECT_EQ(snapshot.view.cameraCount, 1);
    EXPECT_THAT(snapshot.references.objects, ElementsAre("two.lwo"));
    EXPECT_THAT(snapshot.references.images, UnorderedElementsAre("wood.jpg", "glow.jpg"));
    // Files the scene names and that exist are copied as regular files. The others, such as
    // unused.jpg and the flare image, are symbolic links.
    for (const char *copied : {"scene.lws", "two.lwo", "wood.jpg"}) {
        EXPECT_FALSE(fs::is_symlink(stage.file(copied))) << copied;
        EXPECT_TRUE(fs::is_regular_file(stage.file(copied))) << copied;
    }
    EXPECT_TRUE(fs::is_symlink(stage.file("unused.jpg")));
    EXPECT_TRUE(fs::is_symlink(stage.file("flare.jpg")));
    // glow.jpg is named but missing, so the stage gets no entry for it.
    EXPECT_FALSE(stage.Holds("glow.jpg")) << "missing: for the engine to refuse";
    EXPECT_TRUE(fs::is_regular_file(stage.file(GlyphName('Z')))) << "the lettering of every character";

    // The copies stay as they were, whatever is saved afterwards.
    WriteFile(user.file("Images/wood.jpg"), TextBytes("new wood"));
    EXPECT_EQ(ReadFile(stage.file("wood.jpg")), TextBytes("wood"));
    EXPECT_EQ(ReadFile(user.file("Images/unused.jpg")), TextBytes("unused")) << "the user's files untouched";
    // Freeze fails both for a name the stage does not hold and for a glyph that is a regular file,
    // not a link.
    EXPECT_FALSE(stage.Freeze("glow.jpg"));
    EXPECT_FALSE(stage.Freeze(GlyphName('Z'))) << "no link";

    // A scene that is gone is left to the engine to report.
    fs::remove(user.file("scene.lws"));
    Stage empty;
    // When the scene file is gone, the view keeps the user's path and no references are read.
    const Snapshot missing = PrepareSnapshot(options, empty, FindFlareImage());
    EXPECT_EQ(missing.view.scene, user.file("scene.lws"));
    EXPECT_TRUE(missing.references.objects.empty());
}
