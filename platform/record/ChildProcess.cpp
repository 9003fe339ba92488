/*
 * Starts child programs with posix_spawnp and reaps them with waitpid. PipedProcess::Start makes a
 * close-on-exec pipe, gives its read end to the child as standard input, and wraps the write end
 * in a stdio stream that Write fills. Finish closes that stream, so the child sees the end of its
 * input, and then waits for its exit status. RunProcess does the same with /dev/null as input.
 */
#include "platform/record/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Starts the program with the given descriptor as its standard input. Every
// other descriptor this process opens is closed on exec.
pid_t Spawn(const std::vector<std::string> &arguments, int input)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A descriptor duplicated by dup2 does not keep close-on-exec, so the child keeps its standard
    // input while the original descriptor closes at exec.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    pid_t pid = -1;
    int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

bool WaitSucceeded(pid_t pid)
{
    int status = 0;
    // Retries when a signal interrupts the wait; any other error counts as failure.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

PipedProcess::~PipedProcess()
{
    Finish();
}

bool PipedProcess::Start(const std::vector<std::string> &arguments)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    pid_ = Spawn(arguments, ends[0]);
    // Closing the parent's read end leaves the child as the only reader, so writes fail once it
    // exits instead of filling the pipe.
    close(ends[0]);
    if (pid_ < 0) {
        close(ends[1]);
        return false;
    }
    pipe_ = fdopen(ends[1], "wb");
    if (pipe_ == nullptr) {
        close(ends[1]);
        // The write end is already closed, so the child sees end of input; Finish reaps it.
        Finish();
        return false;
    }
    return true;
}

bool PipedProcess::Write(const void *bytes, size_t size)
{
    return pipe_ != nullptr && std::fwrite(bytes, 1, size, pipe_) == size;
}

bool PipedProcess::Finish()
{
    bool closed = true;
    if (pipe_ != nullptr) {
        closed = std::fclose(pipe_) == 0;
        pipe_ = nullptr;
    }
    // With no child, including on a second call, Finish reports failure.
    if (pid_ < 0)
        return false;
    bool succeeded = WaitSucceeded(pid_);
    pid_ = -1;
    return closed && succeeded;
}

bool RunProcess(const std::vector<std::string> &arguments)
{
    int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0)
        return false;
    pid_t pid = Spawn(arguments, nothing);
    close(nothing);
    return pid >= 0 && WaitSucceeded(pid);
}
