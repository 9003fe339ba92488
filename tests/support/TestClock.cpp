#include "support/TestClock.h"

#include <atomic>

namespace {

std::atomic<DWORD> now{0};

DWORD Now()
{
    return now.load();
}

} // namespace

TestClock::TestClock(DWORD start)
{
    now.store(start);
    SetTimeSourceForTesting(Now);
}

TestClock::~TestClock()
{
    SetTimeSourceForTesting(nullptr);
}

void TestClock::Set(DWORD milliseconds)
{
    now.store(milliseconds);
}

void TestClock::Advance(DWORD milliseconds)
{
    now.fetch_add(milliseconds); // wraps at 2^32 like the clock it stands for
}
