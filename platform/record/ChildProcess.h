// Programs the recorder runs: FFmpeg fed through a pipe, and FFmpeg once
// more to put the picture and the sound together.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

// A program whose standard input is a pipe this process writes.
class PipedProcess {
public:
    PipedProcess() = default;
    ~PipedProcess();
    PipedProcess(const PipedProcess &) = delete;
    PipedProcess &operator=(const PipedProcess &) = delete;

    // Starts the program (found on PATH) with the arguments; false when it
    // cannot be started.
    bool Start(const std::vector<std::string> &arguments);
    // Writes all bytes; false once the program stopped reading.
    bool Write(const void *bytes, size_t size);
    // Closes the pipe and waits for the program: true when it ended with
    // status 0.
    bool Finish();

private:
    pid_t pid_ = -1;
    FILE *pipe_ = nullptr;
};

// Runs a program with standard input from /dev/null and waits for it: true
// when it ended with status 0.
bool RunProcess(const std::vector<std::string> &arguments);
