// The scene viewer: its pieces (options, playback, the private folder, the
// archive copy, the lettering) and the veltra-view program run headless on
// folders and archives written here.
#include "display/DisplayState.h"
#include "support/EngineState.h"
#include "support/JpegWriter.h"
#include "support/LwobWriter.h"
#include "support/ModuleWriter.h"
#include "support/PngPicture.h"
#include "support/ProgramRun.h"
#include "support/SceneScript.h"
#include "support/TempDir.h"
#include "support/UserDirs.h"
#include "tools/vdisk/ArchiveWriter.h"
#include "tools/view/ArchiveCopy.h"
#include "tools/view/Glyphs.h"
#include "tools/view/Playback.h"
#include "tools/view/PreparedView.h"
#include "tools/view/Stage.h"
#include "tools/view/ViewOptions.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Every file below a folder, by its path inside it.
std::set<std::string> FilesBelow(const std::string &folder)
{
    std::set<std::string> files;
    // recursive_directory_iterator also yields folders, so the set holds paths like Objects as
    // well, and a new empty folder changes it too.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

// White pixels (the viewer's lettering) in a rectangle.
int WhitePixels(const Picture &picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    int count = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x)
            if (picture.At(x, y)[0] > 200 && picture.At(x, y)[1] > 200 && picture.At(x, y)[2] > 200)
                ++count;
    return count;
}

std::string LinkTarget(const Stage &stage, const std::string &name)
{
    // read_symlink throws if the staged name is not a link, which fails the test.
    return fs::read_symlink(stage.file(name)).string();
}

// A scene of one object with a textured surface, a distant light and two
// cameras, over frames 0 to 4.
std::string SceneText(const std::string &objectPath = "Objects\\square.lwo")
{
    // The two camera blocks give CountCameras 2 and the viewer two cameras to choose from; frames
    // 0 to 4 are the five a run plays without --frames.
    return SceneHeader() + "PreviewFirstFrame 0\nPreviewLastFrame 4\nFramesPerSecond 25\n\n" +
           ObjectBlock(objectPath) + LightBlock("Light", "LightColor 255 255 255\nLgtIntensity 1\nLightType 0\n") +
           CameraBlock("ZoomFactor 3.2\n") + CameraBlock("ZoomFactor 3.2\n");
}

Bytes TexturedSquare()
{
    // Four points at z 5 form a 2 by 2 square split into two triangles on the one surface Face,
    // whose texture is Images\\wood.jpg; the tests place that file by its last part.
    return LwobFile({PointsChunk({{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}}), SurfaceNamesChunk({"Face"}),
                     PolygonsChunk({{{0, 2, 1}, 1}, {{0, 3, 2}, 1}}),
                     SurfaceChunk("Face", {ColorSubChunk(255, 255, 255), WordSubChunk("FLAG", 4),
                                           NameSubChunk("CTEX", "Planar Image Map"),
                                           NameSubChunk("TIMG", "Images\\wood.jpg"), WordSubChunk("TFLG", 4),
                                           VectorSubChunk("TSIZ", 2, 2, 2)})});
}

} // namespace

TEST(ViewOptions, CommandLines)
{
    struct Case {
        std::vector<std::string> words;
        bool valid;
        const char *archive, *scene, *music;
        long frames;
    };
    // frames is -1 when not given. One name is a scene, two are an archive then a scene, and a
    // third is refused; --frames takes only a nonnegative whole number, --music needs a value, and
    // unknown options are refused.
    const std::vector<Case> cases = {
        {{"a.lws"}, true, "", "a.lws", "", -1},
        {{"demo.vdk", "a.lws"}, true, "demo.vdk", "a.lws", "", -1},
        {{"--frames", "3", "--music", "m.xm", "a.lws"}, true, "", "a.lws", "m.xm", 3},
        {{}, false, "", "", "", -1},
        {{"a", "b", "c"}, false, "", "", "", -1},
        {{"--frames", "x", "a.lws"}, false, "", "", "", -1},
        {{"--frames", "-2", "a.lws"}, false, "", "", "", -1},
        {{"a.lws", "--music"}, false, "", "", "", -1},
        {{"--loop", "a.lws"}, false, "", "", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        ViewOptions options;
        // A refused line leaves the options unchecked.
        ASSERT_EQ(ReadViewOptions(c.words, options), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(options.archive, c.archive);
        EXPECT_EQ(options.scene, c.scene);
        EXPECT_EQ(options.music, c.music);
        EXPECT_EQ(options.frames, c.frames);
    }
    // The mp3 check ignores case and needs a real extension, so a bare "mp3" does not count.
    EXPECT_TRUE(IsMp3Name("Song.MP3"));
    EXPECT_FALSE(IsMp3Name("song.xm"));
    EXPECT_FALSE(IsMp3Name("mp3"));
}

TEST(Playback, LoopsFromTheFirstToTheLastFrame)
{
    Playback playback(10, 14, 1); // five frames: 10 to 14
    EXPECT_EQ(playback.Frame(), 10);
    // Time wraps over a span of last - first + 1, five frames here: 10 + 4.5 = 14.5, one more half
    // reaches 15 and wraps to 10, and 10 + 12 = 22 wraps to 12.
    playback.Advance(4.5);
    EXPECT_EQ(playback.Frame(), 14.5);
    playback.Advance(0.5);
    EXPECT_EQ(playback.Frame(), 10) << "after the last frame comes the first";
    playback.Advance(12);
    EXPECT_EQ(playback.Frame(), 12);

    // With one frame the span is 1, so 3 + 7.25 wraps to 3.25 and keeps the fraction.
    Playback still(3, 3, 1);
    still.Advance(7.25);
    EXPECT_EQ(still.Frame(), 3.25);
}

TEST(Playback, SpacePausesAndArrowsStepWhilePaused)
{
    Playback playback(0, 9, 1);
    playback.Advance(2.5);
    playback.Key(VK_RIGHT);
    EXPECT_EQ(playback.Frame(), 2.5) << "no stepping while playing";
    playback.Key(VK_SPACE);
    EXPECT_TRUE(playback.Paused());
    playback.Advance(3);
    EXPECT_EQ(playback.Frame(), 2.5);
    // While paused, right moves to the next whole frame, 2.5 to 3; the four lefts go to 2, 1 and
    // 0, then wrap to 9.
    playback.Key(VK_RIGHT);
    EXPECT_EQ(playback.Frame(), 3);
    for (int i = 0; i < 4; ++i)
        playback.Key(VK_LEFT);
    EXPECT_EQ(playback.Frame(), 9) << "before the first frame comes the last";
    playback.Key(VK_RIGHT);
    EXPECT_EQ(playback.Frame(), 0);
    // The status line shows the whole frame number and the camera with two spaces between, adding
    // "paused" only while paused.
    EXPECT_EQ(playback.StatusLine(), "frame 0  camera 1  paused");
    playback.Key(VK_SPACE);
    playback.Advance(1);
    EXPECT_EQ(playback.StatusLine(), "frame 1  camera 1");
}

TEST(Playback, DigitsChooseExistingCamerasAndFTogglesTheFrameRate)
{
    Playback playback(0, 9, 3);
    // Key returns true only when a digit picks a different, existing camera, 1 up to the count
    // given (3 here); '0' and '4' are refused and leave camera 3.
    EXPECT_TRUE(playback.Key('3'));
    EXPECT_EQ(playback.Camera(), 3);
    EXPECT_FALSE(playback.Key('3')) << "already chosen";
    EXPECT_FALSE(playback.Key('4')) << "no fourth camera";
    EXPECT_FALSE(playback.Key('0'));
    EXPECT_EQ(playback.Camera(), 3);
    EXPECT_FALSE(playback.ShowsFrameRate());
    // F toggles the frame-rate display, which never shows in the status line.
    playback.Key('F');
    EXPECT_TRUE(playback.ShowsFrameRate());
    playback.Key('F');
    EXPECT_FALSE(playback.ShowsFrameRate());
    EXPECT_EQ(playback.StatusLine(), "frame 0  camera 3");
}

TEST(Playback, CamerasAreCountedFromTheSceneText)
{
    // Counting works on LF and CRLF text alike, and a scene with no camera block counts 0.
    EXPECT_EQ(CountCameras(SceneText()), 2);
    EXPECT_EQ(CountCameras(WithCrLf(SceneText())), 2);
    EXPECT_EQ(CountCameras(SceneHeader() + ObjectBlock("a.lwo")), 0);
}

TEST(Glyphs, EveryCharacterHasAnImageTheEngineLoads)
{
    const std::vector<GlyphImage> images = GlyphImages(kFontCharacters);
    ASSERT_EQ(images.size(), 94u) << "'!' to '~'";
    std::set<std::string> names;
    tjhandle decoder = tjInitDecompress();
    for (const GlyphImage &image : images) {
        SCOPED_TRACE(image.name);
        EXPECT_LE(image.name.size(), 12u);
        names.insert(image.name);
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        // Each image is decoded only as far as its header: a 32 by 32 JPEG whose name has at most
        // 12 characters.
        ASSERT_EQ(tjDecompressHeader3(decoder, image.jpeg.data(), image.jpeg.size(), &width, &height, &subsampling,
                                      &colorspace),
                  0);
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 32);
    }
    tjDestroy(decoder);
    // All names differ, and every font and status character has its own image.
    EXPECT_EQ(names.size(), images.size());
    for (const char *c = kFontCharacters; *c != '\0'; ++c)
        EXPECT_EQ(names.count(GlyphName(*c)), 1u) << *c;
    for (const char *c = kStatusCharacters; *c != '\0'; ++c)
        EXPECT_EQ(names.count(GlyphName(*c)), 1u) << *c;
    // A name is vw_ plus the character's code in hex, so 'A' (0x41) and 'a' (0x61) differ in
    // digits, not in letter case.
    EXPECT_EQ(GlyphName('A'), "vw_41.jpg");
    EXPECT_EQ(GlyphName('a'), "vw_61.jpg") << "no name differs from another in case alone";
    // Space, DEL and bytes above 0x7f have no image and get an empty name.
    EXPECT_EQ(GlyphName(' '), "");
    EXPECT_EQ(GlyphName('\x7f'), "");
    EXPECT_EQ(GlyphName('\xe9'), "");
    // Repeats are dropped: "aab!" gives images for a, b and ! only.
    EXPECT_EQ(GlyphImages("aab!").size(), 3u) << "once each";
}

TEST(ArchiveCopy, AddsMembersAfterTheArchivesOwn)
{
    TempDir work;
    const std::string archive = work.file("demo.vdk"), copy = work.file("copy.vdk");
    ASSERT_TRUE(WriteArchive(archive, {{"scene.lws", TextBytes(SceneText()), true},
                                       {"flare.jpg", TextBytes("own flare"), false},
                                       {"square.lwo", TexturedSquare(), true}}));
    // The given members are appended after the archive's own, even a name the archive already
    // holds.
    ASSERT_TRUE(CopyArchiveWithMembers(archive, copy, {{"flare.jpg", TextBytes("viewer's flare")},
                                                       {"vw_0.jpg", TextBytes("zero")}}));

    EXPECT_EQ(ReadArchiveMember(copy, "scene.lws"), TextBytes(SceneText())) << "compressed members stay readable";
    // A lookup by "square" finds square.lwo because names are matched from their start.
    EXPECT_EQ(ReadArchiveMember(copy, "square"), TexturedSquare());
    // The archive's own flare comes first, so a lookup by name never reaches the added duplicate.
    EXPECT_EQ(ReadArchiveMember(copy, "flare.jpg"), TextBytes("own flare")) << "the archive's own comes first";
    EXPECT_EQ(ReadArchiveMember(copy, "vw_0.jpg"), TextBytes("zero"));
    EXPECT_EQ(ReadArchiveMember(copy, "missing"), std::nullopt);

    // The engine's reader takes the copy and finds the added members in place.
    EngineStateGuard guard;
    TheFileAccess.Mode = ArchiveDirect;
    ASSERT_TRUE(OpenVirtualDisk(copy.c_str()));
    // In direct mode the engine sees five entries: the three own members plus both added ones, the
    // duplicate included.
    EXPECT_EQ(TheFileAccess.Disk.entryCount, 5u);
    DiskFile file{};
    ASSERT_TRUE(DiskOpen("vw_0.jpg", "rb", file));
    char text[8] = {};
    // DiskRead returns the 4 bytes the member holds, though 8 were asked for; the zeroed buffer
    // ends the string.
    EXPECT_EQ(DiskRead(text, 1, sizeof text, file), 4u);
    EXPECT_STREQ(text, "zero");
    DiskClose(file);
    CloseVirtualDisk();

    // A file that begins like an archive but whose rest does not hold up makes both the copy and a
    // member read fail, as does a missing file.
    WriteFile(work.file("broken.vdk"), TextBytes("VLDX\xff\xff\xff\x7f"));
    EXPECT_FALSE(CopyArchiveWithMembers(work.file("broken.vdk"), copy, {}));
    EXPECT_FALSE(CopyArchiveWithMembers(work.file("none.vdk"), copy, {}));
    EXPECT_EQ(ReadArchiveMember(work.file("broken.vdk"), "scene.lws"), std::nullopt);
}

TEST(Stage, LinksTheScenesFilesWithoutWritingIntoTheUsersFolders)
{
    TempDir user;
    // Files sit at several depths: the scene's own folder, Objects, Images one and two levels
    // down, and a hidden folder.
    Put(user.file("scene.lws"), TextBytes(SceneText()));
    Put(user.file("square.lwo"), TexturedSquare());
    Put(user.file("Objects/square.lwo"), TextBytes("an older copy"));
    Put(user.file("Objects/round.lwo"), TextBytes("round"));
    Put(user.file("Images/wood.jpg"), MakeJpeg(16, 16, JpegKind::Baseline, 200, 120, 40));
    Put(user.file("Images/Old/bark.jpg"), TextBytes("bark"));
    Put(user.file("Images/Old/Older/deep.jpg"), TextBytes("too deep"));
    Put(user.file(".cache/hidden.jpg"), TextBytes("hidden"));
    const std::set<std::string> before = FilesBelow(user.path());

    std::string stagePath;
    {
        Stage stage;
        stagePath = stage.path();
        // Links go into the stage by last name. The scene's folder wins over Objects, folders one
        // level below are searched, and deeper ones (deep.jpg) and hidden ones (.cache) are not.
        LinkSceneFiles(stage, user.file("scene.lws"));
        EXPECT_EQ(LinkTarget(stage, "square.lwo"), user.file("square.lwo")) << "the scene's folder first";
        EXPECT_EQ(LinkTarget(stage, "round.lwo"), user.file("Objects/round.lwo"));
        EXPECT_EQ(LinkTarget(stage, "wood.jpg"), user.file("Images/wood.jpg"));
        EXPECT_EQ(LinkTarget(stage, "bark.jpg"), user.file("Images/Old/bark.jpg"));
        EXPECT_FALSE(stage.Holds("deep.jpg"));
        EXPECT_FALSE(stage.Holds("hidden.jpg"));
        // Link refuses a name the stage already holds and keeps the first link.
        EXPECT_FALSE(stage.Link("wood.jpg", user.file("scene.lws"))) << "a taken name stays";
    }
    // The stage's destructor deletes its folder, and the user's files stay as they were because
    // only the links were removed.
    EXPECT_FALSE(fs::exists(stagePath)) << "removed with everything in it";
    EXPECT_EQ(FilesBelow(user.path()), before);
}

TEST(Stage, FindsALightWaveContentFoldersFilesFromItsScenesFolder)
{
    TempDir content;
    Put(content.file("Scenes/scene.lws"), TextBytes(SceneText()));
    Put(content.file("Objects/square.lwo"), TexturedSquare());
    Put(content.file("Images/wood.jpg"), TextBytes("wood"));
    Stage stage;
    // From a scene inside Scenes, the sibling Objects and Images folders of its parent are
    // searched.
    LinkSceneFiles(stage, content.file("Scenes/scene.lws"));
    EXPECT_TRUE(stage.Holds("square.lwo"));
    EXPECT_TRUE(stage.Holds("wood.jpg"));
}

TEST(PreparedView, PlainFilesGetTheInstalledFlareUnlessTheFolderHasOne)
{
    TempDir user;
    Put(user.file("scene.lws"), TextBytes(SceneText()));
    Put(user.file("score.mp3"), TextBytes("mp3"));
    ViewOptions options;
    options.scene = user.file("scene.lws");
    options.music = user.file("score.mp3");
    // FindFlareImage gives the installed flare's path; the test needs one to be present.
    const std::string flare = FindFlareImage();
    ASSERT_FALSE(flare.empty());
    {
        Stage stage;
        // For plain files the scene and music paths pass through and no archive copy is made. The
        // stage gets a flare link and glyph images for the status line's characters only, so '7'
        // has one and 'X' does not.
        const PreparedView view = PrepareView(options, stage, flare);
        EXPECT_EQ(view.scene, user.file("scene.lws"));
        EXPECT_EQ(view.archive, "");
        EXPECT_EQ(view.music, user.file("score.mp3"));
        EXPECT_EQ(view.cameraCount, 2);
        EXPECT_EQ(LinkTarget(stage, "flare.jpg"), flare);
        EXPECT_TRUE(fs::is_regular_file(stage.file(GlyphName('7'))));
        EXPECT_FALSE(fs::exists(stage.file(GlyphName('X')))) << "the status line's lettering only";
    }
    Put(user.file("flare.jpg"), TextBytes("own"));
    Stage stage;
    PrepareView(options, stage, flare);
    // Once the scene's folder holds its own flare.jpg, the stage links that one instead of the
    // installed one.
    EXPECT_EQ(LinkTarget(stage, "flare.jpg"), user.file("flare.jpg"));
    EXPECT_THROW(PrepareView(options, stage, ""), std::runtime_error);
}

TEST(PreparedView, AnArchiveIsCopiedWithTheFlareTheLetteringAndAMusicFile)
{
    TempDir user;
    const std::string archive = user.file("demo.vdk");
    ASSERT_TRUE(WriteArchive(archive, {{"scene.lws", TextBytes(SceneText()), true}}));
    Put(user.file("tune.xm"), MakeTestModule(2));
    ViewOptions options;
    options.archive = archive;
    options.scene = "scene.lws";
    options.music = user.file("tune.xm");
    Stage stage;
    // With an archive, the stage holds a copy named view.vdk with the music file, the flare and
    // the glyphs added as members, and the music becomes the member name tune.xm.
    const PreparedView view = PrepareView(options, stage, FindFlareImage());
    EXPECT_EQ(view.archive, stage.file("view.vdk"));
    EXPECT_EQ(view.scene, "scene.lws");
    EXPECT_EQ(view.music, "tune.xm");
    EXPECT_EQ(view.cameraCount, 2);
    EXPECT_EQ(ReadArchiveMember(view.archive, "tune.xm"), MakeTestModule(2));
    EXPECT_TRUE(ReadArchiveMember(view.archive, "flare.jpg").has_value());
    EXPECT_TRUE(ReadArchiveMember(view.archive, GlyphName('.')).has_value());

    // A music name that is not a file is kept as a member name, as it stands.
    options.music = "intro.mod"; // not a file: a member's name
    EXPECT_EQ(PrepareView(options, stage, FindFlareImage()).music, "intro.mod");
    options.archive = user.file("missing.vdk");
    // A missing archive gets no copy; its path passes through unchanged.
    EXPECT_EQ(PrepareView(options, stage, FindFlareImage()).archive, user.file("missing.vdk"))
        << "left to the engine to refuse";
}

// ---------------------------------------------------------------- the program

class ViewerProgram : public testing::Test {
protected:
    ViewerProgram()
    {
        // Lays out the user folder like a modelling package's, with the scene at the top, the
        // object under Objects and the texture under Images, before each test.
        Put(user_.file("scene.lws"), TextBytes(SceneText()));
        Put(user_.file("Objects/square.lwo"), TexturedSquare());
        Put(user_.file("Images/wood.jpg"), MakeJpeg(64, 64, JpegKind::Baseline, 200, 120, 40));
    }

    ProgramRun View(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), VIEW_PROGRAM);
        // Runs headless from the user folder, so the plain names the tests pass are found there;
        // TMPDIR points at temporary_ so removal of the private folder can be checked, and frames
        // are captured as PNGs under captures_/frames.
        return RunProgram(arguments, {user_.path(),
                                      {"VELTRA_HEADLESS=1", "TMPDIR=" + temporary_.path(),
                                       "VELTRA_CAPTURE=" + captures_.file("frames")}});
    }

    std::set<std::string> Captures()
    {
        const std::string frames = captures_.file("frames");
        // A missing captures folder means no frame was written, given as an empty set.
        return fs::exists(frames) ? FilesBelow(frames) : std::set<std::string>{};
    }

    IsolatedUserDirs dirs_;
    TempDir user_, temporary_, captures_;
};

TEST_F(ViewerProgram, PlaysAFolderAsAModellingPackageLeavesItWithoutWritingIntoIt)
{
    const std::set<std::string> before = FilesBelow(user_.path());
    // --frames 3 captures frames 0 to 2 as numbered PNGs, and the user folder ends up as it was.
    const ProgramRun run = View({"--frames", "3", "scene.lws"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Captures(), (std::set<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png"}));
    EXPECT_EQ(FilesBelow(user_.path()), before);

    // The textured square in the middle, the status line at the bottom left.
    const Picture frame = ReadPng(captures_.file("frames/frame-000000.png"));
    ASSERT_EQ(frame.width, 640u);
    // The square fills the middle of the 640-wide frame, where the texture's red passes its blue.
    const uint8_t *middle = frame.At(320, 240);
    EXPECT_GT(middle[0], 40);
    EXPECT_GT(middle[0], middle[2]) << "the wood's colour";
    // Lettering is white, so white pixels in the bottom-left strip show the status line, and the
    // top-right corner has none while the frame rate is off.
    EXPECT_GT(WhitePixels(frame, 0, 440, 320, 480), 50) << "frame 0  camera 1";
    EXPECT_EQ(WhitePixels(frame, 480, 0, 640, 40), 0) << "no frame rate unless asked for";
    EXPECT_TRUE(FilesBelow(temporary_.path()).empty()) << "the private folder is gone";
}

TEST_F(ViewerProgram, WithoutADisplayPlaysTheSceneOnceThrough)
{
    // Headless and with no --frames, the run stops after one pass: five captures for frames 0 to
    // 4.
    const ProgramRun run = View({"scene.lws"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Captures().size(), 5u) << "frames 0 to 4";
}

TEST_F(ViewerProgram, PlaysASceneFromAnArchiveWithMusic)
{
    // Members inside the archive have flat names, so this scene refers to plain square.lwo and the
    // texture is stored as wood.jpg.
    ASSERT_TRUE(WriteArchive(user_.file("demo.vdk"), {{"scene.lws", TextBytes(SceneText("square.lwo")), true},
                                                      {"square.lwo", TexturedSquare(), true},
                                                      {"wood.jpg", ReadFile(user_.file("Images/wood.jpg")), false}}));
    Put(user_.file("tune.xm"), MakeTestModule(2));
    // Plays two frames with music from a file beside the archive; the stage copy is gone
    // afterwards.
    const ProgramRun run = View({"--frames", "2", "--music", "tune.xm", "demo.vdk", "scene.lws"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Captures().size(), 2u);
    EXPECT_TRUE(FilesBelow(temporary_.path()).empty());
}

TEST_F(ViewerProgram, ARefusedSceneEndsWithTheEnginesOwnMessage)
{
    // The engine refuses a scene with no camera; its message reaches stderr with status 1, and the
    // private folder is still removed.
    Put(user_.file("nocam.lws"), TextBytes(SceneHeader() + ObjectBlock("Objects\\square.lwo")));
    const ProgramRun run = View({"--frames", "1", "nocam.lws"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Error: No Camera Defined"));
    EXPECT_TRUE(FilesBelow(temporary_.path()).empty()) << "removed on the engine's exit as well";

    // A missing scene also ends with status 1 and the engine's "No File" message.
    const ProgramRun missing = View({"--frames", "1", "missing.lws"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("Error: No File"));
}

TEST_F(ViewerProgram, HelpAndWrongArguments)
{
    // --help prints the keys to stdout and exits 0; no arguments, or --frames with no count, exit
    // 2.
    const ProgramRun help = View({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("Space pauses"));
    EXPECT_EQ(View({}).status, 2);
    EXPECT_EQ(View({"--frames"}).status, 2);
}
