// The sample demo in edit mode follows the sync editor live: the demo runs
// headless on the recording's clock, a test editor (the editor's end of the
// live link) takes it in, sets a key that turns the picture black from a
// row on and moves the music to a row before it; the frames the demo then
// draws are of the scene up to that row and black from it.
#include "support/TempDir.h"
#include "support/UserDirs.h"
#include "sync/link/EditorLink.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Every wait of the test ends by then: the demo's build is slow under the
// sanitizers, and the machine may be busy.
constexpr std::chrono::minutes kLongestRun(5);
constexpr int kFrames = 150;   // 5 s at 30 frames per second: 41 rows
constexpr uint32_t kBlackRow = 20; // the key's row: 0:20
constexpr uint32_t kMovedTo = 16;  // where the editor moves the music: 0:16

// The demo run as a child process, its output in a file; killed if it is
// still running when the object goes.
class DemoProcess {
public:
    DemoProcess(const std::vector<std::string> &arguments, const std::vector<std::string> &settings,
                const std::string &output)
    {
        std::vector<std::string> environment = settings;
        for (char **entry = environ; *entry != nullptr; ++entry)
            environment.emplace_back(*entry); // the first of a name counts
        std::vector<char *> argv, envp;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        for (const std::string &entry : environment)
            envp.push_back(const_cast<char *>(entry.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~DemoProcess()
    {
        if (Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    DemoProcess(const DemoProcess &) = delete;
    DemoProcess &operator=(const DemoProcess &) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running()
    {
        if (pid_ <= 0 || exited_)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return true;
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    int Status() const { return status_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

// Whether every pixel of the captured frame is black (or nearly: JPEG's
// black); false for a frame that cannot be read.
bool IsBlack(const std::string &png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, png.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        return false;
    for (uint8_t level : pixels)
        if (level > 4)
            return false;
    return true;
}

std::string FramePath(const TempDir &folder, size_t frame)
{
    char name[40];
    std::snprintf(name, sizeof name, "frames/frame-%06zu.png", frame);
    return folder.file(name);
}

// The recording's log: the music's row (order 0) at the end of each frame,
// -1 for a frame in another order.
std::vector<int> RowsOfOrderZero(const std::string &log)
{
    std::vector<int> rows;
    std::ifstream lines(log);
    unsigned long long frame = 0, position = 0;
    double level = 0;
    while (lines >> frame >> level >> position)
        rows.push_back((position & 0xFFFF) == 0 ? int(position >> 16) : -1);
    return rows;
}

} // namespace

TEST(DemoLiveEdit, FollowsTheEditorsKeyAndMove)
{
    IsolatedUserDirs dirs;
    TempDir folder;
    WriteFile(folder.file("demo.sync"), ReadFile(VELTRA_DEMO_SYNC));
    std::string error;
    std::unique_ptr<EditorLink> editor = EditorLink::Listen({"127.0.0.1", 0, {}, true}, error);
    ASSERT_NE(editor, nullptr) << error;

    DemoProcess demo({VELTRA_DEMO_PATH, "--sync", folder.file("demo.sync"), "--editor-port",
                      std::to_string(editor->Port()), "--frames", std::to_string(kFrames), "--size", "320x240"},
                     {"VELTRA_SYNC=edit", "VELTRA_HEADLESS=1", "VELTRA_RECORD=" + folder.file("run.mp4"),
                      "VELTRA_RECORD_FPS=30", "VELTRA_RECORD_LOG=" + folder.file("run.log"),
                      "VELTRA_CAPTURE=" + folder.file("frames")},
                     folder.file("demo.out"));
    ASSERT_TRUE(demo.Started());

    // Into black over one row from 0:20, then on to 0:16.
    const SyncKey black{{0, kBlackRow, 1}, 1.0f, KeyType::Step};
    EditorLinkEvents events;
    bool sent = false;
    const Clock::time_point deadline = Clock::now() + kLongestRun;
    while (demo.Running() && Clock::now() < deadline) {
        editor->Update(events);
        if (!sent && editor->SetKey("fade:black", black) == 1) {
            editor->Seek(kMovedTo);
            sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(demo.Running()) << "the demo did not finish its " << kFrames << " frames in time";
    const std::vector<uint8_t> output = ReadFile(folder.file("demo.out"));
    const std::string said(output.begin(), output.end());
    ASSERT_EQ(demo.Status(), 0) << said;
    ASSERT_TRUE(sent) << "the demo never announced its track fade:black to the editor\n" << said;

    // The music plays on a row in three or four frames, so the move is the
    // frame where it leaps ahead; the frames from there on count.
    const std::vector<int> rows = RowsOfOrderZero(folder.file("run.log"));
    ASSERT_EQ(rows.size(), size_t(kFrames));
    size_t moved = 1;
    while (moved < rows.size() && rows[moved] - rows[moved - 1] <= 1)
        ++moved;
    ASSERT_LT(moved, rows.size()) << "the music never moved";
    EXPECT_EQ(rows[moved], int(kMovedTo));
    int blackFrames = 0, sceneFrames = 0;
    for (size_t frame = moved; frame < rows.size(); ++frame) {
        // The log gives the position at the frame's end: at most a row on.
        const std::string where = "frame " + std::to_string(frame) + " at 0:" + std::to_string(rows[frame]);
        if (rows[frame] >= int(kBlackRow) + 2) {
            EXPECT_TRUE(IsBlack(FramePath(folder, frame))) << where;
            ++blackFrames;
        } else if (rows[frame] < int(kBlackRow)) {
            EXPECT_FALSE(IsBlack(FramePath(folder, frame))) << where;
            ++sceneFrames;
        }
    }
    EXPECT_GE(sceneFrames, 8) << "frames of the scene before the key's row";
    EXPECT_GE(blackFrames, 40) << "black frames from the key's row on";
}
