#include "vdisk/ArchiveModes.h"

#include "interface/Engine.h"

#include <algorithm>
#include <cstring>
#include <sys/types.h>

namespace {

// Bytes between the member's read position and its end.
uint64_t BytesLeft(const VirtualDiskEntry &entry)
{
    return entry.position < entry.unpackedSize ? entry.unpackedSize - entry.position : 0;
}

// Puts the shared archive stream at the member's read position.
bool SeekToPosition(const VirtualDiskEntry &entry)
{
    const uint64_t where = uint64_t(entry.offset) + entry.position;
    return fseeko(TheEngine.VirtualDisk.stream, off_t(where), SEEK_SET) == 0;
}

} // namespace

bool DirectOpen(const char *name, DiskFile &file)
{
    const int32_t index = FindDiskEntry(name);
    if (index < 0)
        return false;
    VirtualDiskEntry &entry = TheEngine.VirtualDisk.entries[index];
    file.entry = &entry;
    entry.position = 0;
    // A compressed member cannot be read in place.
    return entry.storage != kStorageCompressed;
}

size_t DirectRead(void *destination, size_t elementSize, size_t elementCount, DiskFile &file)
{
    VirtualDiskEntry *entry = file.entry;
    if (entry == nullptr || elementSize == 0)
        return 0;
    const size_t count = size_t(std::min<uint64_t>(elementCount, BytesLeft(*entry) / elementSize));
    if (count == 0 || !SeekToPosition(*entry))
        return 0;
    const size_t read = std::fread(destination, elementSize, count, TheEngine.VirtualDisk.stream);
    entry->position += uint32_t(read * elementSize);
    return read;
}

char *DirectGets(char *buffer, int capacity, DiskFile &file)
{
    VirtualDiskEntry *entry = file.entry;
    if (entry == nullptr || capacity < 2)
        return nullptr;
    const size_t room = size_t(std::min<uint64_t>(size_t(capacity) - 1, BytesLeft(*entry)));
    if (room == 0 || !SeekToPosition(*entry))
        return nullptr;
    const size_t read = std::fread(buffer, 1, room, TheEngine.VirtualDisk.stream);
    if (read == 0)
        return nullptr;

    // The line runs up to and including its LF, like fgets; the LF is then
    // dropped and a CR before it stays.
    size_t length = read;
    if (const void *lineFeed = std::memchr(buffer, '\n', read))
        length = size_t(static_cast<const char *>(lineFeed) - buffer) + 1;
    entry->position += uint32_t(length);
    if (buffer[length - 1] == '\n')
        --length;
    buffer[length] = '\0';
    return buffer;
}

int DirectGetc(DiskFile &file)
{
    VirtualDiskEntry *entry = file.entry;
    if (entry == nullptr || BytesLeft(*entry) == 0 || !SeekToPosition(*entry))
        return -1;
    const int byte = std::fgetc(TheEngine.VirtualDisk.stream);
    if (byte != EOF)
        ++entry->position;
    return byte;
}
