#include "vdisk/VirtualDisk.h"
#include "vdisk/FileAccess.h"


#include <bit>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

// Directory entries are read straight into VirtualDiskEntry records.
static_assert(std::endian::native == std::endian::little,
              "the archive's little-endian directory is read in place");

namespace {

constexpr char kMagic[4] = {'V', 'L', 'D', 'X'};
constexpr uint64_t kEntryCountSize = 4;

bool ReadU32(FILE *stream, uint32_t &value)
{
    uint8_t bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, stream) != sizeof bytes)
        return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
            uint32_t(bytes[3]) << 24;
    return true;
}

// The file's length in bytes, or -1 when it cannot be measured.
int64_t MeasureFile(FILE *stream)
{
    if (fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    const off_t length = ftello(stream);
    if (length < 0 || fseeko(stream, 0, SEEK_SET) != 0)
        return -1;
    return length;
}

// The bytes a member occupies in the archive: the zlib stream of a compressed
// member, the contents of a stored one.
uint64_t StoredLength(const VirtualDiskEntry &entry)
{
    return entry.storage == kStorageCompressed ? entry.packedSize : entry.unpackedSize;
}

bool MemberLiesInsideFile(const VirtualDiskEntry &entry, uint64_t fileLength)
{
    return uint64_t(entry.offset) + StoredLength(entry) <= fileLength;
}

// Reads and checks the header and the directory into disk. An archive whose
// directory or members run past the end of the file is refused here, so that
// no later read can leave the file or a member.
bool ReadDirectory(VirtualDisk &disk)
{
    FILE *stream = disk.stream;
    const int64_t fileLength = MeasureFile(stream);
    if (fileLength < 0)
        return false;

    char magic[sizeof kMagic];
    if (std::fread(magic, 1, sizeof magic, stream) != sizeof magic ||
        std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return false;

    uint32_t dataLength = 0;
    if (!ReadU32(stream, dataLength))
        return false;
    const uint64_t directoryOffset = uint64_t(dataLength) + kVirtualDiskHeaderSize;
    if (directoryOffset + kEntryCountSize > uint64_t(fileLength) ||
        fseeko(stream, off_t(directoryOffset), SEEK_SET) != 0)
        return false;

    uint32_t entryCount = 0;
    if (!ReadU32(stream, entryCount))
        return false;
    const uint64_t directoryLength = uint64_t(entryCount) * sizeof(VirtualDiskEntry);
    if (directoryOffset + kEntryCountSize + directoryLength > uint64_t(fileLength))
        return false;

    if (entryCount > 0) {
        disk.entries = static_cast<VirtualDiskEntry *>(std::malloc(directoryLength));
        if (disk.entries == nullptr ||
            std::fread(disk.entries, sizeof(VirtualDiskEntry), entryCount, stream) != entryCount)
            return false;
    }
    for (uint32_t i = 0; i < entryCount; ++i) {
        if (!MemberLiesInsideFile(disk.entries[i], uint64_t(fileLength)))
            return false;
    }
    disk.entryCount = entryCount;
    disk.directoryOffset = int32_t(directoryOffset);
    return true;
}

bool NameStartsWith(const VirtualDiskEntry &entry, const char *name, size_t length)
{
    return length <= sizeof entry.name && std::memcmp(entry.name, name, length) == 0;
}

} // namespace

bool OpenVirtualDisk(const char *fileName)
{
    if (fileName == nullptr)
        return false;

    VirtualDisk disk{};
    disk.fileName = fileName;
    disk.stream = std::fopen(fileName, "rb");
    if (disk.stream == nullptr)
        return false;
    if (!ReadDirectory(disk)) {
        std::fclose(disk.stream);
        std::free(disk.entries);
        return false;
    }
    disk.opened = 1;
    TheFileAccess.Disk = disk;
    return true;
}

bool CloseVirtualDisk()
{
    VirtualDisk &disk = TheFileAccess.Disk;
    if (disk.opened) {
        std::fclose(disk.stream);
        std::free(disk.entries);
        // Cleared so that a second shut-down, and any archive read after this
        // one, finds the archive closed instead of a freed directory.
        disk = VirtualDisk{};
    }
    return true;
}

int32_t FindDiskEntryFrom(const char *name, uint32_t first)
{
    const VirtualDisk &disk = TheFileAccess.Disk;
    if (!disk.opened || name == nullptr)
        return -1;
    const size_t length = std::strlen(name);
    for (uint32_t i = first; i < disk.entryCount; ++i) {
        if (NameStartsWith(disk.entries[i], name, length))
            return int32_t(i);
    }
    return -1;
}

int32_t FindDiskEntry(const char *name)
{
    return FindDiskEntryFrom(name, 0);
}
