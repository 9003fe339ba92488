/*
 * Checks the POSIX emulation of three Win32 services: named mutexes used as a single-instance
 * lock, the millisecond clock, and priority classes. A named mutex becomes a lock file under the
 * user's runtime folder and is held by the process that created it. The death tests run the second
 * taker in a child process, so the lock really is contested by another process. Each test first
 * builds IsolatedUserDirs and looks for lock files under dirs.RuntimeDir().
 */
#include "platform/win/Priority.h"
#include "platform/win/Win32.h"
#include "support/TempDir.h"
#include "support/UserDirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SECURITY_ATTRIBUTES InheritableAttributes()
{
    // The fields, in order, are the structure length, no security descriptor, and an inheritable
    // handle.
    return {12, nullptr, TRUE};
}

// What start-up does: a second instance ends with status 1, silently.
[[noreturn]] void TakeTheEngineMutexOrExit(const char *name)
{
    SECURITY_ATTRIBUTES attributes = InheritableAttributes();
    // Only the last error after creation decides the exit status: a name already held by another
    // process gives ERROR_ALREADY_EXISTS and status 1.
    CreateMutexA(&attributes, TRUE, name);
    std::exit(GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0);
}

} // namespace

TEST(SingleInstanceDeathTest, ASecondProcessTakingTheLockExitsWithStatusOne)
{
    IsolatedUserDirs dirs;
    SECURITY_ATTRIBUTES attributes = InheritableAttributes();
    HANDLE mutex = CreateMutexA(&attributes, TRUE, "veltradx_mutex");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // "^$" requires the child to write nothing to stderr. The lock under another name is free, so
    // that child exits with 0.
    EXPECT_EXIT(TakeTheEngineMutexOrExit("veltradx_mutex"), testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(TakeTheEngineMutexOrExit("another_mutex"), testing::ExitedWithCode(0), "^$");
}

TEST(SingleInstanceDeathTest, TheLockEndsWithItsProcess)
{
    IsolatedUserDirs dirs;
    EXPECT_EXIT(TakeTheEngineMutexOrExit("short_lived"), testing::ExitedWithCode(0), "");
    SECURITY_ATTRIBUTES attributes = InheritableAttributes();
    // The child's lock ended with the child, so the parent creates the name anew.
    ASSERT_NE(CreateMutexA(&attributes, TRUE, "short_lived"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CreateMutexA(&attributes, TRUE, "short_lived");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "a second open in the same process finds it held";
}

TEST(SingleInstance, MutexNamesBecomeSafeFileNamesInThePrivateDirectory)
{
    IsolatedUserDirs dirs;
    SECURITY_ATTRIBUTES attributes = InheritableAttributes();
    ASSERT_NE(CreateMutexA(&attributes, TRUE, "../escape/x"), nullptr);
    // Each '.' and '/' is percent-encoded as %2E and %2F, so the whole name stays a single file
    // inside the runtime folder.
    EXPECT_TRUE(std::filesystem::exists(dirs.RuntimeDir() + "/%2E%2E%2Fescape%2Fx.lock"));
    EXPECT_FALSE(std::filesystem::exists(dirs.RuntimeDir() + "/../escape"));
}

TEST(SingleInstance, ARuntimeDirectoryOpenToOthersIsNotUsed)
{
    IsolatedUserDirs dirs;
    // Mode 0755 lets others read the folder, which rules it out for locks and forces the fallback.
    chmod(dirs.RuntimeDir().c_str(), 0755);
    // The fallback is the user's own folder: it is left as it was found.
    std::string fallback = "/tmp/veltradx7-" + std::to_string(getuid());
    bool fallbackExisted = std::filesystem::exists(fallback);
    SECURITY_ATTRIBUTES attributes = InheritableAttributes();
    ASSERT_NE(CreateMutexA(&attributes, TRUE, "veltra_open_runtime_test"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dirs.RuntimeDir() + "/veltra_open_runtime_test.lock"));
    struct stat info{};
    // lstat does not follow a symbolic link, so a link at the fallback path is seen as a link, not
    // as its target.
    ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::filesystem::remove(fallback + "/veltra_open_runtime_test.lock");
    if (!fallbackExisted)
        std::filesystem::remove(fallback);
}

TEST(Clock, IsMonotonicMillisecondsAndReplaceable)
{
    DWORD first = timeGetTime();
    DWORD second = timeGetTime();
    // The difference is taken in DWORD, so it stays correct across the 32-bit wrap.
    EXPECT_LE(static_cast<DWORD>(second - first), 1000u);
    // A value 16 ms before the wrap shows that the replacement source's result is returned
    // unchanged.
    SetTimeSourceForTesting([]() -> DWORD { return 0xFFFFFFF0u; });
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    SetTimeSourceForTesting(nullptr);
    EXPECT_LE(static_cast<DWORD>(timeGetTime() - second), 1000u);
}

TEST(Priority, ClassesMapToNiceValues)
{
    struct Case {
        DWORD priorityClass;
        int nice;
    };
    for (Case c : {Case{IDLE_PRIORITY_CLASS, 19}, Case{BELOW_NORMAL_PRIORITY_CLASS, 10},
                   Case{NORMAL_PRIORITY_CLASS, 0}, Case{ABOVE_NORMAL_PRIORITY_CLASS, -5},
                   Case{HIGH_PRIORITY_CLASS, -10}, Case{REALTIME_PRIORITY_CLASS, -20}}) {
        int nice = 99;
        ASSERT_TRUE(NiceForPriorityClass(c.priorityClass, nice));
        EXPECT_EQ(nice, c.nice);
    }
    int nice = 0;
    // A value that is not a known priority class maps to nothing.
    EXPECT_FALSE(NiceForPriorityClass(0x1234, nice));
}

TEST(Priority, SetPriorityClassChangesTheProcessOrRefuses)
{
    // Only lowering is tried here: raising needs rights the test may not have.
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS));
    // The idle class is nice 19, as the mapping above gives.
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 19);
    EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x1234));
    // A null process handle is refused.
    EXPECT_FALSE(SetPriorityClass(nullptr, NORMAL_PRIORITY_CLASS));
}
