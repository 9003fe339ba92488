#include "vdisk/WholeFile.h"

#include "vdisk/DiskFile.h"

namespace {

// The file's size from a seek to its end, the read position put back at the
// start; -1 when either move fails.
int32_t FileSize(DiskFile &file)
{
    if (DiskSeek(file, 0, 2) != 0)
        return -1;
    const int32_t size = DiskTell(file);
    if (DiskSeek(file, 0, 0) != 0)
        return -1;
    return size;
}

} // namespace

bool ReadWholeFile(const char *name, std::vector<uint8_t> &bytes)
{
    DiskFile file{};
    if (!DiskOpen(name, "rb", file))
        return false;
    const int32_t size = FileSize(file);
    bool complete = size >= 0;
    if (complete) {
        bytes.resize(size_t(size));
        complete = size == 0 || DiskRead(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    DiskClose(file);
    return complete;
}
