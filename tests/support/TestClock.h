// A millisecond clock the test sets by hand, installed behind timeGetTime for
// the life of the object.
#pragma once

#include "platform/win/Win32.h"

class TestClock {
public:
    explicit TestClock(DWORD start = 0);
    ~TestClock();
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    void Set(DWORD milliseconds);
    void Advance(DWORD milliseconds);
};
