#include "vdisk/ArchiveModes.h"

#include "base/FatalError.h"
#include "vdisk/FileAccess.h"
#include "vdisk/Inflater.h"

#include <algorithm>
#include <cstring>
#include <sys/types.h>

namespace {

// The longest text a cached line read stores before its terminator: callers
// give buffers of at least this plus one byte.
constexpr size_t kCachedLineLimit = 80;

enum class CompressedOpen { Opened, Failed, BuffersBusy };

uint8_t *CacheBufferMemory(int8_t buffer)
{
    return buffer == 1 ? TheFileAccess.CacheBuffer1 : TheFileAccess.CacheBuffer2;
}

uint32_t &BusyFlag(int8_t buffer)
{
    return buffer == 1 ? TheFileAccess.CacheBuffer1Busy : TheFileAccess.CacheBuffer2Busy;
}

// 1 or 2 for the first caching buffer not in use, 0 when both are.
int8_t FreeCacheBuffer()
{
    if (!TheFileAccess.CacheBuffer1Busy)
        return 1;
    if (!TheFileAccess.CacheBuffer2Busy)
        return 2;
    return 0;
}

void TakeCacheBuffer(int8_t buffer, DiskFile &file)
{
    file.buffer = buffer;
    BusyFlag(buffer) = 1;
}

// Reads length bytes at offset of the archive; false unless all arrived.
bool ReadArchiveBytes(uint32_t offset, uint8_t *destination, uint32_t length)
{
    FILE *stream = TheFileAccess.Disk.stream;
    return length > 0 && fseeko(stream, off_t(offset), SEEK_SET) == 0 &&
           std::fread(destination, 1, length, stream) == length;
}

CompressedOpen OpenCompressed(const VirtualDiskEntry &entry, DiskFile &file)
{
    if (entry.packedSize > kCacheBufferSize)
        FatalError("The Packed File Size Is Too Large To Be Cached While Loading");
    if (!ReadArchiveBytes(entry.offset, TheFileAccess.StagingBuffer, entry.packedSize))
        return CompressedOpen::Failed;
    const int8_t buffer = FreeCacheBuffer();
    if (buffer == 0)
        return CompressedOpen::BuffersBusy;

    uint32_t produced = 0;
    if (!InflateZlibStream(TheFileAccess.StagingBuffer, entry.packedSize, CacheBufferMemory(buffer),
                           kCacheBufferSize, produced))
        FatalError("Can't UnCompress File");
    if (produced != entry.unpackedSize)
        FatalError("Unpacked Size Is Not Equal");
    TakeCacheBuffer(buffer, file);
    return CompressedOpen::Opened;
}

bool OpenStored(const VirtualDiskEntry &entry, DiskFile &file)
{
    const int8_t buffer = FreeCacheBuffer();
    if (buffer == 0)
        FatalError("You Want To Access Caching Buffor Which Is Already Being Used");
    if (!ReadArchiveBytes(entry.offset, CacheBufferMemory(buffer), entry.unpackedSize))
        return false;
    TakeCacheBuffer(buffer, file);
    return true;
}

// The member's bytes; a file that is not open ends the process.
const uint8_t *CachedBytes(const DiskFile &file)
{
    if (file.buffer != 1 && file.buffer != 2)
        FatalError("You Want To Read A Cached File Which Is Already Closed");
    return CacheBufferMemory(file.buffer);
}

// Bytes between the read position and the member's end.
size_t BytesLeft(const DiskFile &file)
{
    if (file.position < 0 || uint32_t(file.position) >= file.size)
        return 0;
    return file.size - uint32_t(file.position);
}

} // namespace

bool CachedOpen(const char *name, DiskFile &file)
{
    const VirtualDiskEntry *entries = TheFileAccess.Disk.entries;
    // Every entry the name starts, in directory order: a compressed member
    // that finds both buffers in use gives way to the next match.
    for (int32_t index = FindDiskEntry(name); index >= 0;
         index = FindDiskEntryFrom(name, uint32_t(index) + 1)) {
        const VirtualDiskEntry &entry = entries[index];
        file.position = 0;
        file.size = entry.unpackedSize;
        if (entry.unpackedSize > kCacheBufferSize)
            FatalError("The File Size Is Too Large To Be Cached While Loading");
        if (entry.storage != kStorageCompressed)
            return OpenStored(entry, file);
        switch (OpenCompressed(entry, file)) {
        case CompressedOpen::Opened:
            return true;
        case CompressedOpen::Failed:
            return false;
        case CompressedOpen::BuffersBusy:
            break;
        }
    }
    return false;
}

size_t CachedRead(void *destination, size_t elementSize, size_t elementCount, DiskFile &file)
{
    const uint8_t *bytes = CachedBytes(file);
    if (elementSize == 0)
        return 0;
    const size_t count = std::min(elementCount, BytesLeft(file) / elementSize);
    if (count == 0)
        return 0;
    std::memcpy(destination, bytes + file.position, count * elementSize);
    file.position += int32_t(count * elementSize);
    return count;
}

char *CachedGets(char *buffer, DiskFile &file)
{
    const uint8_t *bytes = CachedBytes(file);
    const size_t left = BytesLeft(file);
    if (left == 0)
        return nullptr;

    // Copy up to the LF or the line limit; the LF is consumed, also when it
    // comes right after a full line, and a CR before it is dropped.
    const uint8_t *line = bytes + file.position;
    const size_t limit = std::min(left, kCachedLineLimit);
    const void *lineFeed = std::memchr(line, '\n', limit);
    size_t copied = lineFeed ? size_t(static_cast<const uint8_t *>(lineFeed) - line) : limit;
    std::memcpy(buffer, line, copied);
    size_t consumed = copied;
    if (consumed < left && line[consumed] == '\n')
        ++consumed;
    if (copied > 0 && buffer[copied - 1] == '\r')
        --copied;
    buffer[copied] = '\0';
    file.position += int32_t(consumed);
    return buffer;
}

int CachedGetc(DiskFile &file)
{
    const uint8_t *bytes = CachedBytes(file);
    if (BytesLeft(file) == 0)
        return -1;
    return bytes[file.position++];
}

int CachedClose(DiskFile &file)
{
    if (file.buffer == 1 || file.buffer == 2)
        BusyFlag(file.buffer) = 0;
    file.buffer = 0;
    return 1;
}
