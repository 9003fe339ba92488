#include "vdisk/ArchiveModes.h"
#include "vdisk/FileAccess.h"


#include <algorithm>
#include <sys/types.h>

namespace {

// Bytes between the member's read position and its end.
uint64_t BytesLeft(const VirtualDiskEntry &entry)
{
    return entry.position < entry.unpackedSize ? entry.unpackedSize - entry.position : 0;
}

// Puts the shared archive stream at the member's read position. Another
// member's read may have moved it; when it is already there (the usual case
// for a file read from start to end) the seek, a system call, is skipped.
bool SeekToPosition(FILE *stream, const VirtualDiskEntry &entry)
{
    const off_t where = off_t(uint64_t(entry.offset) + entry.position);
    return ftello(stream) == where || fseeko(stream, where, SEEK_SET) == 0;
}

} // namespace

bool DirectOpen(const char *name, DiskFile &file)
{
    const int32_t index = FindDiskEntry(name);
    if (index < 0)
        return false;
    VirtualDiskEntry &entry = TheFileAccess.Disk.entries[index];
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
    FILE *stream = TheFileAccess.Disk.stream;
    if (count == 0 || !SeekToPosition(stream, *entry))
        return 0;
    const size_t read = std::fread(destination, elementSize, count, stream);
    entry->position += uint32_t(read * elementSize);
    return read;
}

char *DirectGets(char *buffer, int capacity, DiskFile &file)
{
    VirtualDiskEntry *entry = file.entry;
    FILE *stream = TheFileAccess.Disk.stream;
    if (entry == nullptr || capacity < 2)
        return nullptr;
    const size_t room = size_t(std::min<uint64_t>(size_t(capacity) - 1, BytesLeft(*entry)));
    if (room == 0 || !SeekToPosition(stream, *entry))
        return nullptr;

    // Like fgets, up to and including the LF, but never past the member's
    // end; the LF is then dropped and a CR before it stays.
    size_t length = 0;
    flockfile(stream);
    while (length < room) {
        const int byte = getc_unlocked(stream);
        if (byte == EOF)
            break;
        buffer[length++] = char(byte);
        if (byte == '\n')
            break;
    }
    funlockfile(stream);
    if (length == 0)
        return nullptr;
    entry->position += uint32_t(length);
    if (buffer[length - 1] == '\n')
        --length;
    buffer[length] = '\0';
    return buffer;
}

int DirectGetc(DiskFile &file)
{
    VirtualDiskEntry *entry = file.entry;
    FILE *stream = TheFileAccess.Disk.stream;
    if (entry == nullptr || BytesLeft(*entry) == 0 || !SeekToPosition(stream, *entry))
        return -1;
    const int byte = std::fgetc(stream);
    if (byte != EOF)
        ++entry->position;
    return byte;
}
