// The two archive halves of the file access layer. DiskFile.cpp picks one of
// them, or plain stdio, by the engine's FileAccessMode and checks first that
// the archive is open.
#pragma once

#include "vdisk/DiskFile.h"

// Archive-direct: every read seeks the shared archive stream to the member's
// offset plus its read position (kept in the member's entry). Reads stop at
// the member's end.
bool DirectOpen(const char *name, DiskFile &file);
size_t DirectRead(void *destination, size_t elementSize, size_t elementCount, DiskFile &file);
char *DirectGets(char *buffer, int capacity, DiskFile &file);
int DirectGetc(DiskFile &file);

// Archive-cached: the whole member is loaded, inflated when compressed, into
// CacheBuffer1 or CacheBuffer2 at open; reads copy from there and stop at the
// member's end. Reading a closed file ends the process.
bool CachedOpen(const char *name, DiskFile &file);
size_t CachedRead(void *destination, size_t elementSize, size_t elementCount, DiskFile &file);
char *CachedGets(char *buffer, DiskFile &file);
int CachedGetc(DiskFile &file);
int CachedClose(DiskFile &file);
