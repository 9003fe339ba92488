// An open data file that closes itself when it goes out of scope.
#pragma once

#include "vdisk/DiskFile.h"

class ScopedDiskFile {
public:
    ScopedDiskFile() = default;
    ~ScopedDiskFile()
    {
        if (open_)
            DiskClose(file_);
    }
    ScopedDiskFile(const ScopedDiskFile &) = delete;
    ScopedDiskFile &operator=(const ScopedDiskFile &) = delete;

    bool Open(const char *name, const char *mode)
    {
        open_ = DiskOpen(name, mode, file_);
        return open_;
    }
    DiskFile &file() { return file_; }

private:
    DiskFile file_ = {};
    bool open_ = false;
};
