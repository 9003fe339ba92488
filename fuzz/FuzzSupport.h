// What every fuzz target shares: a private working folder, the engine record
// with its caching block, input files, a guard that turns the engine's end of
// process into a return, and a reader that takes values from the input.
//
// Each target defines LLVMFuzzerTestOneInput. The fuzz build links it with
// libFuzzer; the test build links it with the replay program, which runs
// every saved input through it.
#pragma once

#include "base/ProcessEnd.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The engine set up for one input, in the process's private temporary
// folder (in /dev/shm when there is one). The first one sets the process up: XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR point inside the folder, the engine runs headless, and the
// engine is configured with its caching block and FuzzArchivePath() as its
// archive; the folder is removed when the process ends. While the object
// lives the folder is the current directory (objects are opened by their
// bare names), and afterwards the one before is again, so that the fuzzer
// finds its corpus by the paths it was given.
class FuzzWorkFolder {
public:
    FuzzWorkFolder();
    ~FuzzWorkFolder();
    FuzzWorkFolder(const FuzzWorkFolder &) = delete;
    FuzzWorkFolder &operator=(const FuzzWorkFolder &) = delete;
};

// The archive file the engine opens in the archive modes.
const char *FuzzArchivePath();

// Writes bytes to a file of that name (in the working folder when the name
// is bare).
void WriteInputFile(const char *name, const void *data, size_t size);
void RemoveInputFile(const char *name);

// Puts the file layer back after an input: the archive closed, both caching
// buffers free, plain files.
void ResetFileAccess();

// Runs an engine operation; false when the engine stopped on a failure of
// its own, which in an ordinary build would end the process with status 1.
template <typename Operation>
bool RunEngine(Operation operation)
{
    try {
        operation();
        return true;
    } catch (const EngineStopped &) {
        return false;
    }
}

// Values taken from the front of the input; past its end every value is 0.
class InputReader {
public:
    InputReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take()
    {
        T value{};
        size_t count = sizeof value < size_ ? sizeof value : size_;
        std::memcpy(&value, data_, count);
        data_ += count;
        size_ -= count;
        return value;
    }

    size_t Remaining() const { return size_; }
    const uint8_t *Rest() const { return data_; }

private:
    const uint8_t *data_;
    size_t size_;
};

// Stops the run with a message when a property of the engine does not hold:
// the fuzzer reports it as a crash, the replay test as a failure.
void FuzzCheck(bool holds, const char *what);
