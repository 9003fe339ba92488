/*
 * Runs the viewer program again as a background child with --check and reports how that child
 * ended. The constructor makes the private folders and an environment with some variables removed
 * and some set anew, then spawns the child with stdin and stdout on /dev/null and stderr into a
 * file. Ended polls without blocking and records the exit status or the signal once. Message reads
 * the stderr file afterwards. The destructor kills and reaps a child that was never seen to end.
 * EngineMessage, OneLine and BreakLines turn such stderr text into lines for the log or the
 * screen.
 */
#include "tools/view/SceneCheck.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>

extern char **environ;

namespace {

// The viewer's environment for the check: headless, nothing captured or
// recorded, settings and the lock in the private folder.
std::vector<std::string> CheckEnvironment(const std::string &privateFolder)
{
    // Each prefix ends in '=', so only that exact name matches: "VELTRA_RECORD=" does not match
    // "VELTRA_RECORD_FPS=30". Capture, record, record fps and reloads are only removed, so the
    // child runs without them.
    const char *const replaced[] = {"VELTRA_HEADLESS=",  "VELTRA_CAPTURE=",  "VELTRA_RECORD=", "VELTRA_RECORD_FPS=",
                                    "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "VELTRA_VIEW_RELOADS="};
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        bool keep = true;
        for (const char *name : replaced)
            keep = keep && std::strncmp(*entry, name, std::strlen(name)) != 0;
        if (keep)
            entries.emplace_back(*entry);
    }
    entries.push_back("VELTRA_HEADLESS=1");
    entries.push_back("XDG_CONFIG_HOME=" + privateFolder + "/config");
    entries.push_back("XDG_RUNTIME_DIR=" + privateFolder + "/runtime");
    return entries;
}

// An existing path of that name is accepted as it is.
void MakePrivateFolder(const std::string &path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
}

// The pointers point into strings, which must outlive them and stay unchanged; the null at the end
// closes argv or envp.
std::vector<char *> Pointers(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (std::string &text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Returns the last line holding something besides blanks, tabs or carriage returns; returns empty
// when there is none.
std::string LastLine(const std::string &text)
{
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            last = line;
    return last;
}

} // namespace

SceneCheck::SceneCheck(const std::string &program, const std::string &scene, const std::string &privateFolder)
    : errors_(privateFolder + "/errors")
{
    // The parent is made first, because mkdir does not make missing parents.
    MakePrivateFolder(privateFolder);
    MakePrivateFolder(privateFolder + "/config");
    MakePrivateFolder(privateFolder + "/runtime");
    std::vector<std::string> arguments = {program, "--check", scene};
    std::vector<std::string> environment = CheckEnvironment(privateFolder);
    std::vector<char *> argv = Pointers(arguments);
    std::vector<char *> envp = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Truncating keeps an earlier check's errors out of this message; only the owner may read the
    // file.
    posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn runs the program path as given, without a PATH search, and returns its error
    // number instead of setting errno.
    const int spawned = posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        child_ = -1;
        throw std::runtime_error("cannot run " + program + ": " + std::strerror(spawned));
    }
}

SceneCheck::~SceneCheck()
{
    // The child is reaped after the kill so that it does not stay a zombie; a wait interrupted by
    // a signal is retried.
    if (child_ > 0 && !ended_) {
        kill(child_, SIGKILL);
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool SceneCheck::Ended()
{
    if (ended_)
        return true;
    int status = 0;
    // WNOHANG returns 0 while the child runs and -1 on error; both give false. Once the child is
    // reaped it cannot be waited for again, hence the cached ended_.
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done != child_)
        return false;
    ended_ = true;
    // After a signal, status_ stays -1; after a normal exit, signal_ stays 0.
    if (WIFEXITED(status))
        status_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        signal_ = WTERMSIG(status);
    return true;
}

std::vector<std::string> SceneCheck::Message() const
{
    std::ifstream file(errors_);
    const std::string errors((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> message = EngineMessage(errors);
    if (!message.empty())
        return message;
    // Without engine lines the message is, for example, {"the check ended with status 2", last
    // stderr line}, with the second line only when stderr held a non-blank one.
    std::string ending = signal_ != 0 ? "the check ended by signal " + std::to_string(signal_)
                                      : "the check ended with status " + std::to_string(status_);
    message.push_back(ending);
    if (const std::string last = LastLine(errors); !last.empty())
        message.push_back(last);
    return message;
}

std::vector<std::string> EngineMessage(const std::string &standardError)
{
    std::vector<std::string> message;
    std::istringstream lines(standardError);
    std::string line;
    while (std::getline(lines, line)) {
        // Carriage returns from CRLF output are dropped first, so the prefixes still match and the
        // text is clean.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // " : Scene not found" gives "Scene not found"; a bare " : " is left out because nothing
        // follows it.
        if (line.rfind(" : ", 0) == 0 && line.size() > 3)
            message.push_back(line.substr(3));
        else if (line.rfind("Error: ", 0) == 0)
            message.push_back(line);
    }
    return message;
}

std::string OneLine(const std::vector<std::string> &message)
{
    std::string line;
    for (const std::string &part : message)
        line += (line.empty() ? "" : " / ") + part;
    return line;
}

// With width 10, "hello big world" breaks at the blank at index 9, giving "hello big" and "world".
// "abcdefghijklmnop" has no blank, so it is cut to "abcdefghij" and "klmnop". A blank at index 0
// alone is not used, which avoids an empty piece. An empty line stays one empty line, and blanks
// left over after a cut add nothing.
std::vector<std::string> BreakLines(const std::vector<std::string> &lines, size_t width)
{
    std::vector<std::string> broken;
    for (std::string rest : lines) {
        bool cut = false;
        while (rest.size() > width) {
            size_t end = rest.rfind(' ', width);
            if (end == std::string::npos || end == 0)
                end = width;
            broken.push_back(rest.substr(0, end));
            const size_t next = rest.find_first_not_of(' ', end);
            rest.erase(0, next == std::string::npos ? rest.size() : next);
            cut = true;
        }
        if (!rest.empty() || !cut)
            broken.push_back(rest);
    }
    return broken;
}
