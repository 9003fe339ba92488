/*
 * Maps process priority classes onto Linux nice values and applies them. SetPriorityClass accepts
 * only the pseudo handle GetCurrentProcess returns, turns the class into a nice value through
 * NiceForPriorityClass, and sets it on every thread listed under /proc/self/task, falling back to
 * a single setpriority call when that directory cannot be opened.
 */
#include "platform/win/Priority.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/resource.h>

namespace {

// What GetCurrentProcess gives: a pseudo handle meaning "this process".
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Nice applies per thread on Linux: every thread of the process gets it.
bool SetNiceForEveryThread(int nice)
{
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return setpriority(PRIO_PROCESS, 0, nice) == 0;
    bool allSet = true;
    while (dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        id_t thread = static_cast<id_t>(std::strtoul(entry->d_name, nullptr, 10));
        // ESRCH means the thread ended after it was listed, which is no failure. Negative nice
        // values usually need privileges, so raising priority can fail and report
        // ERROR_ACCESS_DENIED.
        if (setpriority(PRIO_PROCESS, thread, nice) != 0 && errno != ESRCH)
            allSet = false;
    }
    closedir(tasks);
    return allSet;
}

} // namespace

bool NiceForPriorityClass(DWORD priorityClass, int &nice)
{
    switch (priorityClass) {
    case IDLE_PRIORITY_CLASS: nice = 19; return true;
    case BELOW_NORMAL_PRIORITY_CLASS: nice = 10; return true;
    case NORMAL_PRIORITY_CLASS: nice = 0; return true;
    case ABOVE_NORMAL_PRIORITY_CLASS: nice = -5; return true;
    case HIGH_PRIORITY_CLASS: nice = -10; return true;
    case REALTIME_PRIORITY_CLASS: nice = -20; return true; // the highest nice, never a real-time policy
    default: return false;
    }
}

HANDLE GetCurrentProcess()
{
    return kCurrentProcess;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass)
{
    int nice = 0;
    // Any other process handle or an unknown class fails with ERROR_INVALID_PARAMETER.
    if (process != kCurrentProcess || !NiceForPriorityClass(priorityClass, nice)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!SetNiceForEveryThread(nice)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
