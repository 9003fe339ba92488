/*
 * Routes each stdio-like call to plain stdio, to the archive-direct functions or to the
 * archive-cached functions, according to TheFileAccess.Mode, which every call reads afresh. Each
 * entry point first asks ModeUsable, so an unopened archive or an unknown mode gives that call's
 * failure value before any mode's code runs. Archive seeks are done here rather than by the mode
 * functions. Direct mode moves the position stored in the member's directory entry, and cached
 * mode moves the DiskFile's own position, both through SeekInMember.
 */
#include "vdisk/DiskFile.h"

#include "vdisk/ArchiveModes.h"
#include "vdisk/FileAccess.h"

#include <cstdint>

namespace {

// False when every operation must give its failure value: an archive mode
// while the archive is not open, or a mode the layer does not know.
bool ModeUsable()
{
    switch (TheFileAccess.Mode) {
    case PlainFiles:
        return true;
    case ArchiveDirect:
    case ArchiveCached:
        // opened is set only by a successful OpenVirtualDisk and is cleared by CloseVirtualDisk,
        // so the archive modes stop working once the archive is closed.
        return TheFileAccess.Disk.opened != 0;
    default:
        return false;
    }
}

// Moves an archive read position the way fseek moves a file's: origin 0 from
// the start, 1 from the position, 2 to the member's end (the offset is not
// used). A target before the start, or beyond what a tell can report, fails
// and changes nothing; an unknown origin changes nothing and succeeds.
template <typename Position>
int8_t SeekInMember(Position &position, uint32_t size, long offset, int origin)
{
    int64_t target = 0;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        // A relative move from position 100 with offset -30 gives 70; the sum is formed in 64
        // bits, and an overflow fails.
        if (__builtin_add_overflow(int64_t(position), int64_t(offset), &target))
            return -1;
        break;
    case 2:
        target = size;
        break;
    default:
        return 0;
    }
    // The cap keeps every position reportable through DiskTell's int32_t result; with size 500 and
    // origin 2 the position becomes 500, the member's end.
    if (target < 0 || target > INT32_MAX)
        return -1;
    position = Position(target);
    return 0;
}

} // namespace

bool DiskOpen(const char *name, const char *mode, DiskFile &file)
{
    if (!ModeUsable())
        return false;
    switch (TheFileAccess.Mode) {
    case PlainFiles:
        file.stream = std::fopen(name, mode);
        return file.stream != nullptr;
    case ArchiveDirect:
        return DirectOpen(name, file);
    // Reached only for ArchiveCached, since ModeUsable has already refused unknown modes.
    default:
        return CachedOpen(name, file);
    }
}

size_t DiskRead(void *destination, size_t elementSize, size_t elementCount, DiskFile &file)
{
    if (!ModeUsable())
        return 0;
    switch (TheFileAccess.Mode) {
    case PlainFiles:
        return file.stream ? std::fread(destination, elementSize, elementCount, file.stream) : 0;
    case ArchiveDirect:
        return DirectRead(destination, elementSize, elementCount, file);
    default:
        return CachedRead(destination, elementSize, elementCount, file);
    }
}

char *DiskGets(char *buffer, int capacity, DiskFile &file)
{
    if (!ModeUsable())
        return nullptr;
    switch (TheFileAccess.Mode) {
    case PlainFiles:
        return file.stream ? std::fgets(buffer, capacity, file.stream) : nullptr;
    case ArchiveDirect:
        return DirectGets(buffer, capacity, file);
    default:
        return CachedGets(buffer, file);
    }
}

int8_t DiskSeek(DiskFile &file, long offset, int origin)
{
    if (!ModeUsable())
        return -1;
    switch (TheFileAccess.Mode) {
    case PlainFiles:
        // Unlike the archive modes, an origin outside 0 to 2 fails here, because it has no SEEK_
        // constant to map to.
        if (file.stream == nullptr || origin < 0 || origin > 2)
            return -1;
        return int8_t(std::fseek(file.stream, offset,
                                 origin == 0   ? SEEK_SET
                                 : origin == 1 ? SEEK_CUR
                                               : SEEK_END));
    case ArchiveDirect:
        // A direct file that is closed, or was never opened, has no entry whose position could
        // move.
        if (file.entry == nullptr)
            return -1;
        return SeekInMember(file.entry->position, file.entry->unpackedSize, offset, origin);
    default:
        return SeekInMember(file.position, file.size, offset, origin);
    }
}

int32_t DiskTell(DiskFile &file)
{
    if (!ModeUsable())
        return -1;
    switch (TheFileAccess.Mode) {
    case PlainFiles:
        return file.stream ? int32_t(std::ftell(file.stream)) : -1;
    case ArchiveDirect:
        return file.entry ? int32_t(file.entry->position) : -1;
    default:
        return file.position;
    }
}

int DiskGetc(DiskFile &file)
{
    if (!ModeUsable())
        return -1;
    switch (TheFileAccess.Mode) {
    case PlainFiles:
        return file.stream ? std::fgetc(file.stream) : -1;
    case ArchiveDirect:
        return DirectGetc(file);
    default:
        return CachedGetc(file);
    }
}

int DiskClose(DiskFile &file)
{
    if (!ModeUsable())
        return 0;
    switch (TheFileAccess.Mode) {
    case PlainFiles: {
        if (file.stream == nullptr)
            return EOF;
        const int result = std::fclose(file.stream);
        // Cleared so that a second close returns EOF instead of closing the stream twice.
        file.stream = nullptr;
        return result;
    }
    case ArchiveDirect:
        // Nothing is released for a direct member; dropping the entry makes DiskSeek and DiskTell
        // on this file fail.
        file.entry = nullptr;
        return 1;
    default:
        return CachedClose(file);
    }
}
