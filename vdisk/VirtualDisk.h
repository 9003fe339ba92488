// The virtual disk: one archive file ("VLDX") holding a demo's data files.
// The engine only reads archives; tools/vdisk writes them.
#pragma once

#include <cstdint>
#include <cstdio>

// One 64-byte directory entry, exactly as stored in the archive.
struct VirtualDiskEntry {
    uint16_t reserved;
    uint16_t storage;      // 1 = one zlib stream, anything else = stored as is
    char name[44];         // NUL-terminated, NUL-padded, case-sensitive
    uint32_t unpackedSize; // size of the member's contents
    uint32_t packedSize;   // bytes stored for a compressed member
    uint32_t offset;       // absolute file offset of the stored bytes
    uint32_t position;     // 0 in the file; the read position in archive-direct mode
};
static_assert(sizeof(VirtualDiskEntry) == 64);

constexpr uint16_t kStorageCompressed = 1;
constexpr uint32_t kVirtualDiskHeaderSize = 8;  // magic and dataLength
constexpr uint32_t kMaxMemberNameLength = 43;   // the name field keeps its NUL

// The open archive, a member of the file access record (FileAccess.h).
struct VirtualDisk {
    const char *fileName;       // the archive's path as opened; the caller's string
    FILE *stream;               // every archive read goes through this stream
    VirtualDiskEntry *entries;  // entryCount entries, owned
    uint32_t entryCount;
    int32_t directoryOffset;    // dataLength + 8
    uint8_t opened;             // set by a successful OpenVirtualDisk
};

// Opens the archive file and reads its directory; false for a null name, a
// file that cannot be opened or a damaged directory (nothing stays open).
// The name must stay valid while the archive is open.
bool OpenVirtualDisk(const char *fileName);
// Closes the archive stream, frees the directory and marks the archive closed
// (a second call does nothing); always true.
bool CloseVirtualDisk();
// Index of the first entry whose name begins with name, or -1.
int32_t FindDiskEntry(const char *name);
// The same lookup starting at entry first: walks on past an earlier match.
int32_t FindDiskEntryFrom(const char *name, uint32_t first);
