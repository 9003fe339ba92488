// The file access layer's own state: where data files come from, the open
// archive and the caching block that archive-cached reads load members into.
// Everything that reads a data file goes through DiskFile.h; this record is
// owned by this folder and set up by StartFileAccess.
#pragma once

#include "vdisk/VirtualDisk.h"

#include <cstdint>

struct FileAccess {
    int32_t Mode;              // PlainFiles, ArchiveDirect or ArchiveCached (DiskFile.h)
    ::VirtualDisk Disk;        // the open archive
    uint8_t *CacheBuffer1;     // 512 KiB caching buffer
    uint8_t *StagingBuffer;    // 512 KiB buffer for packed data
    uint8_t *CacheBuffer2;     // 512 KiB caching buffer
    uint32_t CacheBuffer1Busy; // a cached member is open in CacheBuffer1
    uint32_t CacheBuffer2Busy; // a cached member is open in CacheBuffer2
};

// The one file access record, zero at load (plain files, no archive).
extern FileAccess TheFileAccess;

// Sets the access mode and allocates the caching block (CacheBuffer1,
// StagingBuffer, CacheBuffer2 back to back) once for the run; a failed
// allocation ends the process with "Can't Allocate Caching Buffers".
void StartFileAccess(int32_t mode);
