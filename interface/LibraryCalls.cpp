// What the engine exports beside the interface for libraries that work with
// it (the sync library): moving the module, and reading a whole data file
// through the engine's own file access.
#include "VeltraDX7.h"

#include "music/MusicPlayers.h"
#include "vdisk/WholeFile.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int VeltraSetModulePosition(unsigned short order, unsigned short row)
{
    return SetModulePosition(order, row) ? 1 : 0;
}

extern "C" int VeltraReadDataFile(const char *name, void **data, unsigned long *size)
{
    if (data == nullptr || size == nullptr)
        return 0;
    *data = nullptr;
    *size = 0;
    std::vector<uint8_t> bytes;
    if (name == nullptr || !ReadWholeFile(name, bytes))
        return 0;
    auto *copy = static_cast<uint8_t *>(std::malloc(bytes.size() + 1));
    if (copy == nullptr)
        return 0;
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    *data = copy;
    *size = bytes.size();
    return 1;
}

extern "C" void VeltraFreeDataFile(void *data)
{
    std::free(data);
}
