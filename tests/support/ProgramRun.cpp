/*
 * Starts a program with posix_spawn, waits for it and returns its exit status with the text it
 * wrote to standard output and standard error. Both streams go to files in a temporary folder, and
 * the files are read back only after the child has been reaped. The child gets the test's
 * environment with the setting's entries merged in, and it changes directory only when the setting
 * names one. Arguments and environment are passed as null-terminated pointer arrays into string
 * vectors, so those vectors must outlive the spawn call.
 */
#include "support/ProgramRun.h"

#include "support/TempDir.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

std::string Text(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The test's environment with the given entries added, later ones replacing
// earlier ones of the same name.
std::vector<std::string> Environment(const std::vector<std::string> &added)
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    for (const std::string &entry : added) {
        // The name keeps its '=', so "HOME=/x" removes entries starting with "HOME=" but leaves
        // "HOMEDIR=...".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(entries, [&](const std::string &e) { return e.compare(0, name.size(), name) == 0; });
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

std::vector<char *> ArgumentPointers(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    // The pointers are taken from data() on non-const strings, which is why the parameter is
    // non-const; they dangle once a string is changed or destroyed.
    for (std::string &text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

ProgramRun RunProgram(std::vector<std::string> arguments, const ProgramSetting &setting)
{
    // The folder and both output files are removed when this function returns, after their text
    // has been copied out.
    TempDir output;
    const std::string out = output.file("out"), err = output.file("err");
    std::vector<std::string> environment = Environment(setting.environment);
    std::vector<char *> argv = ArgumentPointers(arguments);
    std::vector<char *> envp = ArgumentPointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!setting.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, setting.workingDirectory.c_str());
    pid_t child = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path the test can reach.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {-1, "", std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned)};
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1 here, as one that could not start does.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Text(out), Text(err)};
}
