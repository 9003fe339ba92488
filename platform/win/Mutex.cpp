// Named mutexes as exclusive locks on files: the lock is the kernel's, so it
// goes away with the process however the process ends.
#include "platform/win/UserFiles.h"
#include "platform/win/Win32.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

HANDLE CreateMutexA(const SECURITY_ATTRIBUTES *, BOOL, const char *name)
{
    SetLastError(ERROR_SUCCESS);
    std::string directory = PrivateRuntimeDirectory();
    if (directory.empty() || name == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string path = directory + "/" + SafeFileName(name) + ".lock";
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The descriptor stays open until the process ends: it is the mutex.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        SetLastError(errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor) + 1);
}
