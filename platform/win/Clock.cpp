#include "platform/record/Recording.h"
#include "platform/win/Win32.h"

#include <atomic>
#include <ctime>

namespace {

DWORD SystemMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t milliseconds = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(milliseconds); // wraps at 2^32, as callers expect
}

// While a recording runs, time is the recorded time: one frame time per
// presented frame, however long the frame took to draw.
DWORD EngineMilliseconds()
{
    return RecordingRequested() ? RecordedMilliseconds() : SystemMilliseconds();
}

std::atomic<DWORD (*)()> timeSource{EngineMilliseconds};

thread_local DWORD lastError = ERROR_SUCCESS;

} // namespace

DWORD timeGetTime()
{
    return timeSource.load()();
}

void SetTimeSourceForTesting(DWORD (*source)())
{
    timeSource.store(source != nullptr ? source : EngineMilliseconds);
}

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}
