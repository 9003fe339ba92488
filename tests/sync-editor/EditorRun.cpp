/*
 * Builds the command and environment that run the sync editor under xvfb-run, starts a program in
 * the background and collects its output, and counts pixels in rectangles of a screenshot.
 * BackgroundRun spawns in its constructor with stdout and stderr sent to files in its temporary
 * folder. Finish waits, kills the program on timeout and reads both files. The destructor kills
 * and reaps a child that Finish never collected.
 */
#include "EditorRun.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr const char *kXvfbRun = "/usr/bin/xvfb-run";

std::string Text(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

} // namespace

bool HaveVirtualDisplay()
{
    return access(kXvfbRun, X_OK) == 0;
}

std::vector<std::string> EditorCommand(const std::vector<std::string> &arguments)
{
    // timeout ends the whole run after 180 seconds; -a lets xvfb-run pick a free display number
    // and -s hands the screen size and depth to the X server.
    std::vector<std::string> command = {"/usr/bin/timeout", "180", kXvfbRun, "-a", "-s", "-screen 0 1280x1024x24",
                                        SYNC_EDITOR_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::vector<std::string> EditorEnvironment()
{
    return {"SDL_AUDIODRIVER=dummy",
            "LSAN_OPTIONS=suppressions=" VELTRA_SOURCE_DIR "/tests/display-libraries.supp"};
}

BackgroundRun::BackgroundRun(const std::vector<std::string> &arguments, const std::vector<std::string> &environment)
{
    std::vector<std::string> words = arguments;
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    for (const std::string &entry : environment) {
        // The name keeps its '=', so an override replaces only the inherited variable of exactly
        // that name before its own entry is added.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(entries, [&](const std::string &e) { return e.compare(0, name.size(), name) == 0; });
        entries.push_back(entry);
    }
    std::vector<char *> argv = ArgumentPointers(words);
    std::vector<char *> envp = ArgumentPointers(entries);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, output_.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv[0] is used as a path with no PATH search, so the arguments must start with an absolute
    // program path; a failed spawn leaves child_ at -1 for Finish to report.
    if (posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

BackgroundRun::~BackgroundRun()
{
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
}

ProgramRun BackgroundRun::Finish(int seconds)
{
    if (child_ <= 0)
        return {-1, "", "the program did not start"};
    int status = 0;
    // Polls every 100 ms, so seconds*10 polls make the limit: 5 seconds gives up after 50 polls,
    // then kills and reaps the child.
    for (int waited = 0; waitpid(child_, &status, WNOHANG) == 0; ++waited) {
        if (waited == seconds * 10) {
            kill(child_, SIGKILL);
            waitpid(child_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    child_ = -1;
    // A child killed here, or ended by any signal, reports -1 as its exit code.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Text(output_.file("out")), Text(output_.file("err"))};
}

int PixelsNear(const Picture &picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint8_t r,
               uint8_t g, uint8_t b)
{
    int count = 0;
    // Right and bottom are excluded, and the rectangle is clipped to the picture.
    for (uint32_t y = top; y < std::min(bottom, picture.height); ++y)
        for (uint32_t x = left; x < std::min(right, picture.width); ++x) {
            const uint8_t *p = picture.At(x, y);
            // The bytes promote to int, so differences can be negative; a channel of 200 against
            // 180 is off by 20 and still counts.
            if (std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24)
                ++count;
        }
    return count;
}

int BrightPixels(const Picture &picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    int count = 0;
    for (uint32_t y = top; y < std::min(bottom, picture.height); ++y)
        for (uint32_t x = left; x < std::min(right, picture.width); ++x) {
            const uint8_t *p = picture.At(x, y);
            if (p[0] > 180 && p[1] > 180 && p[2] > 180)
                ++count;
        }
    return count;
}
