// Shared by the sound tests: a started "No sound" device paced by a clock
// the test moves, and the files the tests play.
#pragma once

#include "platform/sound/Bass.h"
#include "support/ModuleWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

inline std::string FixturePath(const char *name)
{
    return std::string(VELTRA_SOURCE_DIR) + "/tests/fixtures/" + name;
}

// The clock the silent device follows while a SilentDeviceTest runs.
inline std::atomic<uint64_t> testMicroseconds{0};

class SilentDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        testMicroseconds = 1000000;
        SetSoundClockForTesting([] { return testMicroseconds.load(); });
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr));
    }
    void TearDown() override
    {
        BASS_Free();
        SetSoundClockForTesting(nullptr);
    }

    static void AdvanceMilliseconds(uint64_t milliseconds) { testMicroseconds += milliseconds * 1000; }

    static char *Path(const std::string &path) { return const_cast<char *>(path.c_str()); }

    TempDir dir_;
};
