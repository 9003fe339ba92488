// The file access layer: one stdio-like interface over plain files, archive
// members read in place, and whole members cached (and inflated) in memory.
#pragma once

#include "vdisk/VirtualDisk.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The engine-wide choice of where data files come from.
enum : int32_t {
    PlainFiles = 0,
    ArchiveDirect = 1,
    ArchiveCached = 2,
};

// Sizes of the caching block and its three areas.
constexpr uint32_t kCacheBufferSize = 0x80000;                  // 524,288
constexpr uint32_t kCachingBlockSize = 3 * kCacheBufferSize;    // 1,572,864
constexpr uint32_t kDecodedImageRoom = 2 * kCacheBufferSize;    // CacheBuffer1 + StagingBuffer

// One open data file; the caller owns it (normally a local variable).
struct DiskFile {
    FILE *stream;            // PlainFiles
    VirtualDiskEntry *entry; // ArchiveDirect: the member's entry (its position field moves)
    uint32_t size;           // ArchiveCached: the member's unpacked size
    int32_t position;        // ArchiveCached: read position
    int8_t buffer;           // ArchiveCached: 1 or 2, the cache buffer holding it; 0 closed
};

bool DiskOpen(const char *name, const char *mode, DiskFile &file);
size_t DiskRead(void *destination, size_t elementSize, size_t elementCount, DiskFile &file);
char *DiskGets(char *buffer, int capacity, DiskFile &file);
int8_t DiskSeek(DiskFile &file, long offset, int origin);
int32_t DiskTell(DiskFile &file);
int DiskGetc(DiskFile &file);
int DiskClose(DiskFile &file);
