// veltra-view --watch, run headless as a user runs it: files changed while
// it plays, saves the engine refuses, and the check it runs (--check).
#include "support/JpegWriter.h"
#include "support/LwobWriter.h"
#include "support/ProgramRun.h"
#include "support/SceneScript.h"
#include "support/TempDir.h"
#include "support/UserDirs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// The parent's environment, copied for the viewer before settings are applied.
extern char **environ;

namespace {

std::string Text(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Saves as editors that save by renaming do: a new file, renamed over the old.
void SaveByRename(const std::string &path, const std::vector<uint8_t> &bytes)
{
    // The temporary file sits in the same folder as the target, so the rename stays on one file
    // system and replaces the file in one step.
    const std::string temporary = fs::path(path).parent_path() / ".save.tmp";
    WriteFile(temporary, bytes);
    fs::rename(temporary, path);
}

// A scene of one object with a textured surface, a distant light and two
// cameras, over frames 0 to 4.
std::string SceneText(const std::string &objectPath = "Objects\\square.lwo")
{
    // The preview range 0 to 4 and the two cameras let tests check frame and camera after a
    // reload.
    return SceneHeader() + "PreviewFirstFrame 0\nPreviewLastFrame 4\nFramesPerSecond 25\n\n" +
           ObjectBlock(objectPath) + LightBlock("Light", "LightColor 255 255 255\nLgtIntensity 1\nLightType 0\n") +
           CameraBlock("ZoomFactor 3.2\n") + CameraBlock("ZoomFactor 3.2\n");
}

Bytes Square(float size, const std::string &image = "Images\\wood.jpg")
{
    // Four corners at depth 5 make two triangles on the one surface "Face". size is the
    // half-width, so Square(2) is twice as wide as Square(1).
    return LwobFile({PointsChunk({{-size, -size, 5}, {size, -size, 5}, {size, size, 5}, {-size, size, 5}}),
                     SurfaceNamesChunk({"Face"}), PolygonsChunk({{{0, 2, 1}, 1}, {{0, 3, 2}, 1}}),
                     SurfaceChunk("Face", {ColorSubChunk(255, 255, 255), WordSubChunk("FLAG", 4),
                                           NameSubChunk("CTEX", "Planar Image Map"), NameSubChunk("TIMG", image),
                                           WordSubChunk("TFLG", 4), VectorSubChunk("TSIZ", 2, 2, 2)})});
}

double Now()
{
    // Seconds on the steady clock, used only for differences such as time limits.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The viewer running in the background, its output in files read while it
// runs. A viewer still running when the test ends is ended.
class RunningViewer {
public:
    RunningViewer(std::vector<std::string> arguments, const std::string &folder, std::vector<std::string> settings)
    {
        // The program path becomes argv[0], which posix_spawn also uses as the file to run.
        arguments.insert(arguments.begin(), VIEW_PROGRAM);
        std::vector<std::string> environment;
        for (char **entry = environ; *entry != nullptr; ++entry)
            environment.emplace_back(*entry);
        // A setting replaces any inherited entry with the same name. The name includes the '=', so
        // TMPDIR= does not match longer names that begin with TMPDIR.
        for (const std::string &setting : settings) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            std::erase_if(environment, [&](const std::string &e) { return e.compare(0, name.size(), name) == 0; });
            environment.push_back(setting);
        }
        // These pointers point into arguments and environment, which stay alive until the spawn
        // below has returned.
        std::vector<char *> argv = Pointers(arguments), envp = Pointers(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output and error go to truncated files in a temporary folder of the test's own,
        // so they can be read while the viewer runs.
        posix_spawn_file_actions_addopen(&actions, 1, output_.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, output_.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Starting in the user's folder lets tests pass the scene as a relative name.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // On failure child_ stays -1, so Started is false and the destructor does nothing.
        if (posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            child_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Asked to end as an interrupt asks, so that it removes its folders and
    // ends its check; killed when it does not.
    ~RunningViewer()
    {
        // SIGTERM first, with ten seconds to end; after that SIGKILL, and waitpid reaps the child.
        if (child_ <= 0 || Ended())
            return;
        kill(child_, SIGTERM);
        if (!Status(10)) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }

    bool Started() const { return child_ > 0; }
    std::string Out() const { return Text(ReadFile(output_.file("out"))); }
    std::string Err() const { return Text(ReadFile(output_.file("err"))); }

    // The next line of standard output, waiting for it while the viewer
    // runs; none when it ended or took longer than the time given.
    std::optional<std::string> NextLine(double seconds = 30)
    {
        // read_ is the offset just past the last line returned. Text without a newline yet is left
        // for a later call.
        const double end = Now() + seconds;
        for (;;) {
            const std::string out = Out();
            const size_t stop = out.find('\n', read_);
            if (stop != std::string::npos) {
                std::string line = out.substr(read_, stop - read_);
                read_ = stop + 1;
                return line;
            }
            if (Ended() || Now() > end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bool Ended()
    {
        // The status is kept once seen, because a child can be reaped by waitpid only once.
        if (status_)
            return true;
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) != child_)
            return false;
        // An end by signal is recorded as -1, so it never equals a real exit status such as 0.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    // The exit status, waiting for the end; none after the time given.
    std::optional<int> Status(double seconds = 30)
    {
        const double end = Now() + seconds;
        // Returns no value if the viewer has not ended within the time given.
        while (!Ended() && Now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return status_;
    }

private:
    static std::vector<char *> Pointers(std::vector<std::string> &strings)
    {
        // posix_spawn needs a list ending in a null pointer. The pointers stay valid only while
        // the strings are neither changed nor freed.
        std::vector<char *> pointers;
        for (std::string &text : strings)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    // Holds the out and err files.
    TempDir output_;
    pid_t child_ = -1;
    std::optional<int> status_;
    // Offset in the out text up to which NextLine has returned lines.
    size_t read_ = 0;
};

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Pixels lie row after row with three bytes each, so (x, y) starts at (y × width + x) × 3.
    const uint8_t *At(uint32_t x, uint32_t y) const { return &rgb[(y * width + x) * 3]; }
};

std::optional<Picture> ReadPng(const std::string &path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return std::nullopt;
    // Asking for RGB makes libpng convert any PNG to three bytes per pixel. PNG_IMAGE_SIZE then
    // gives the buffer size, and stride 0 means rows packed one after another.
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0)
        return std::nullopt;
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

// White pixels (the viewer's lettering) in the line above the status line.
int MessagePixels(const Picture &picture)
{
    int count = 0;
    // Rows 428 to 447 and columns 0 to 399, at most 20 × 400 = 8000 pixels. A pixel counts when
    // all three channels exceed 200.
    for (uint32_t y = 428; y < 448; ++y)
        for (uint32_t x = 0; x < 400; ++x)
            if (picture.At(x, y)[0] > 200 && picture.At(x, y)[1] > 200 && picture.At(x, y)[2] > 200)
                ++count;
    return count;
}

// The captured frames in order.
std::vector<std::string> Frames(const std::string &folder)
{
    std::vector<std::string> frames;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        frames.push_back(entry.path().string());
    // Sorting the paths by name gives the captured frames in the order they were taken.
    std::sort(frames.begin(), frames.end());
    return frames;
}

// The first frame drawn after the given number of frames, once the frame
// after it began (so it is written whole); none after the time given.
std::optional<Picture> FrameAfter(const std::string &folder, size_t count, double seconds = 30)
{
    const double end = Now() + seconds;
    // Waiting for count + 2 frames means the frame at index count has a later frame after it, so
    // it was written whole.
    while (Frames(folder).size() < count + 2) {
        if (Now() > end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadPng(Frames(folder)[count]);
}

class ViewerWatch : public testing::Test {
protected:
    ViewerWatch()
    {
        // Each test starts from a good scene, a square object and a reddish 64 × 64 wood image.
        Put(user_.file("scene.lws"), TextBytes(SceneText()));
        Put(user_.file("Objects/square.lwo"), Square(1));
        Put(user_.file("Images/wood.jpg"), MakeJpeg(64, 64, JpegKind::Baseline, 200, 120, 40));
    }

    // The viewer on the user's folder, ending after the given reloads.
    std::unique_ptr<RunningViewer> Watch(std::vector<std::string> arguments, int reloads,
                                         std::vector<std::string> settings = {})
    {
        // These are added after the caller's settings. TMPDIR points at a folder of the test's
        // own, which NothingLeftBehind checks. VELTRA_VIEW_RELOADS gives the count of reloads
        // after which the viewer ends.
        settings.insert(settings.end(), {"VELTRA_HEADLESS=1", "TMPDIR=" + temporary_.path(),
                                         "VELTRA_VIEW_RELOADS=" + std::to_string(reloads)});
        auto viewer = std::make_unique<RunningViewer>(arguments, user_.path(), settings);
        EXPECT_TRUE(viewer->Started());
        return viewer;
    }

    // Waits for "watching scene.lws": from then on every save is seen.
    bool Watching(RunningViewer &viewer)
    {
        const std::optional<std::string> line = viewer.NextLine();
        // On a wrong line, the viewer's standard error is printed to show why.
        EXPECT_EQ(line, "watching scene.lws") << viewer.Err();
        return line == "watching scene.lws";
    }

    bool NothingLeftBehind()
    {
        // An empty temporary folder means the viewer removed whatever it made there.
        return fs::is_empty(temporary_.path());
    }

    IsolatedUserDirs dirs_;
    TempDir user_, temporary_;
};

} // namespace

TEST_F(ViewerWatch, ReloadsAnObjectSavedByRenameKeepingFrameCameraAndPause)
{
    // One reload is allowed, so after it the viewer ends with status 0.
    auto viewer = Watch({"--watch", "--start", "3", "--camera", "2", "--paused", "scene.lws"}, 1);
    ASSERT_TRUE(Watching(*viewer));
    // Only the geometry changes, so stderr must not show ReleaseAllTextures.
    SaveByRename(user_.file("Objects/square.lwo"), Square(2));
    EXPECT_EQ(viewer->NextLine(), "reloaded scene.lws: frame 3  camera 2  paused") << viewer->Err();
    EXPECT_EQ(viewer->Status(), 0) << viewer->Err();
    EXPECT_THAT(viewer->Err(), Not(HasSubstr("ReleaseAllTextures"))) << "no image changed: the textures stay";
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(ViewerWatch, ABurstOfSavesIsOneReload)
{
    auto viewer = Watch({"--watch", "--paused", "scene.lws"}, 2);
    ASSERT_TRUE(Watching(*viewer));
    // Five quick pairs of saves to two files are expected to give a single reload line.
    for (int i = 0; i < 5; ++i) {
        WriteFile(user_.file("Objects/square.lwo"), Square(1.0f + 0.1f * static_cast<float>(i)));
        WriteFile(user_.file("scene.lws"), SceneText());
    }
    EXPECT_EQ(viewer->NextLine(), "reloaded scene.lws: frame 0  camera 1  paused") << viewer->Err();
    // Two reloads were allowed, so after the one reload the viewer keeps running; 0.6 s without a
    // second line shows the burst was merged.
    EXPECT_EQ(viewer->NextLine(0.6), std::nullopt) << "no second reload";
    EXPECT_FALSE(viewer->Ended());
    viewer.reset(); // an interrupt ends it cleanly
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(ViewerWatch, ASaveTheEngineRefusesShowsItsMessageUntilTheFilesAreGood)
{
    TempDir captures;
    const std::string frames = captures.file("frames");
    // Frames are captured to a folder, and playback starts paused at frame 2.
    auto viewer = Watch({"--watch", "--start", "2", "--paused", "scene.lws"}, 2, {"VELTRA_CAPTURE=" + frames});
    ASSERT_TRUE(Watching(*viewer));
    WriteFile(user_.file("scene.lws"), std::string()); // an empty scene: "File Corrupted"
    EXPECT_EQ(viewer->NextLine(), "refused: Error: File Corrupted") << viewer->Err();
    // Passing the count of frames already captured waits for a frame drawn after the refusal.
    const std::optional<Picture> refused = FrameAfter(frames, Frames(frames).size());
    EXPECT_FALSE(viewer->Ended()) << "the viewer plays on";
    ASSERT_TRUE(refused);
    // The message shows in white in the band above the status line, and the square's reddish
    // centre stays visible.
    EXPECT_GT(MessagePixels(*refused), 100) << "the message over the scene as it was";
    EXPECT_GT(refused->At(320, 240)[0], 100) << "the textured square plays on";

    // The refusal counts toward the two reloads allowed, so the viewer ends with status 0 after
    // this good save.
    WriteFile(user_.file("scene.lws"), SceneText());
    EXPECT_EQ(viewer->NextLine(), "reloaded scene.lws: frame 2  camera 1  paused") << viewer->Err();
    EXPECT_EQ(viewer->Status(), 0) << viewer->Err();
    const std::optional<Picture> reloaded = ReadPng(Frames(frames).back());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(MessagePixels(*reloaded), 0) << "the message is gone";
    EXPECT_EQ(MessagePixels(*ReadPng(Frames(frames).front())), 0) << "and was not there at first";
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(ViewerWatch, AnObjectTheSceneNamesOnlyLaterIsWatchedToo)
{
    auto viewer = Watch({"--watch", "--paused", "scene.lws"}, 2);
    ASSERT_TRUE(Watching(*viewer));
    SaveByRename(user_.file("scene.lws"), TextBytes(SceneText("Objects\\round.lwo")));
    // The scene names round.lwo, which does not exist yet, so both engine errors are joined into
    // one line.
    EXPECT_EQ(viewer->NextLine(), "refused: Error: LWO Loading Error / Error: No File") << viewer->Err();
    // The object created only now is reported, so the reload follows without any further save of
    // the scene.
    Put(user_.file("Objects/round.lwo"), Square(0.5f));
    EXPECT_EQ(viewer->NextLine(), "reloaded scene.lws: frame 0  camera 1  paused") << viewer->Err();
    EXPECT_EQ(viewer->Status(), 0) << viewer->Err();
}

TEST_F(ViewerWatch, ABrokenImageIsRefusedInTheEnginesWords)
{
    auto viewer = Watch({"--watch", "--paused", "scene.lws"}, 1);
    ASSERT_TRUE(Watching(*viewer));
    // A file written in place that is not a JPEG makes the engine refuse it; that refusal is the
    // single reload allowed.
    WriteFile(user_.file("Images/wood.jpg"), std::string("not a JPEG"));
    EXPECT_EQ(viewer->NextLine(), "refused: Can't Load JPeG / Error: wood.jpg") << viewer->Err();
    EXPECT_EQ(viewer->Status(), 0) << viewer->Err();
}

TEST_F(ViewerWatch, AChangedImageIsLoadedAgain)
{
    TempDir captures;
    auto viewer = Watch({"--watch", "--paused", "scene.lws"}, 1, {"VELTRA_CAPTURE=" + captures.file("frames")});
    ASSERT_TRUE(Watching(*viewer));
    // The new image is mostly blue (40, 80, 220), while the old one is mostly red (200, 120, 40).
    SaveByRename(user_.file("Images/wood.jpg"), MakeJpeg(64, 64, JpegKind::Baseline, 40, 80, 220));
    EXPECT_EQ(viewer->NextLine(), "reloaded scene.lws: frame 0  camera 1  paused") << viewer->Err();
    ASSERT_EQ(viewer->Status(), 0) << viewer->Err();
    EXPECT_THAT(viewer->Err(), HasSubstr("ReleaseAllTextures")) << "a changed image needs the textures released";

    // The last frame, drawn after the reload, shows the new image's blue.
    const std::vector<std::string> frames = Frames(captures.file("frames"));
    ASSERT_FALSE(frames.empty());
    const std::optional<Picture> first = ReadPng(frames.front()), last = ReadPng(frames.back());
    ASSERT_TRUE(first && last);
    // The centre pixel is compared channel against channel: red over blue at first, blue over red
    // at the end.
    EXPECT_GT(first->At(320, 240)[0], first->At(320, 240)[2]) << "the wood's colour first";
    EXPECT_GT(last->At(320, 240)[2], last->At(320, 240)[0]) << "then the new image's";
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(ViewerWatch, TheCheckLoadsTheSceneHeadlessAndEndsAsTheEngineDoes)
{
    // --check runs without watching. A good scene ends with status 0 and prints nothing to
    // standard output.
    const ProgramSetting setting{user_.path(), {"VELTRA_HEADLESS=1", "TMPDIR=" + temporary_.path()}};
    const ProgramRun good = RunProgram({VIEW_PROGRAM, "--check", "scene.lws"}, setting);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "");

    // A header followed by a bare LoadObject line makes the engine fail reading, so the check ends
    // with status 1.
    Put(user_.file("broken.lws"), TextBytes(SceneHeader() + "LoadObject Objects\\square.lwo\n"));
    const ProgramRun broken = RunProgram({VIEW_PROGRAM, "--check", "broken.lws"}, setting);
    EXPECT_EQ(broken.status, 1);
    EXPECT_THAT(broken.err, HasSubstr("Error: Fgets Error"));
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(ViewerWatch, WatchingAnArchiveIsNoCommandLine)
{
    // An archive given with --watch is a usage error with status 2.
    const ProgramRun run = RunProgram({VIEW_PROGRAM, "--watch", "demo.vdk", "scene.lws"}, {user_.path(), {}});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("usage"));
}
