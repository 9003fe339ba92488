#include "vdisk/FileAccess.h"

#include "base/FatalError.h"
#include "vdisk/DiskFile.h"

#include <cstdlib>

FileAccess TheFileAccess;

void StartFileAccess(int32_t mode)
{
    TheFileAccess.Mode = mode;
    // One block for the whole run; freed by the end of the process.
    auto *block = static_cast<uint8_t *>(std::malloc(kCachingBlockSize));
    if (block == nullptr)
        FatalError("Can't Allocate Caching Buffers");
    TheFileAccess.CacheBuffer1 = block;
    TheFileAccess.StagingBuffer = block + kCacheBufferSize;
    TheFileAccess.CacheBuffer2 = block + 2 * kCacheBufferSize;
    TheFileAccess.CacheBuffer1Busy = 0;
    TheFileAccess.CacheBuffer2Busy = 0;
}
