// Runs a program as a user runs it and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status; // the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

struct ProgramSetting {
    std::string workingDirectory;         // empty: the test's own
    std::vector<std::string> environment; // "NAME=value" entries added to the test's environment
};

// The strings as the null-terminated pointer list exec and posix_spawn take;
// valid while the strings are.
std::vector<char *> ArgumentPointers(std::vector<std::string> &strings);

// arguments[0] is the program's path.
ProgramRun RunProgram(std::vector<std::string> arguments, const ProgramSetting &setting = {});
