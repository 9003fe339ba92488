#include "interface/Engine.h"

#include "interface/FatalError.h"
#include "vdisk/DiskFile.h"

#include <cstdlib>

Engine TheEngine;

VeltraKeyCallback KeyCallback;
VeltraMouseCallback LeftButtonCallback;
VeltraMouseCallback RightButtonCallback;
VeltraMouseCallback MouseMoveCallback;

int EngineInitialised;

namespace {

// Stands in for the module instance handle a dynamic library receives when it
// is loaded: the address of an object of this library identifies it.
const char moduleMarker = 0;

__attribute__((constructor)) void RecordModuleInstance()
{
    TheEngine.ModuleInstance =
        reinterpret_cast<HINSTANCE>(const_cast<char *>(&moduleMarker));
}

} // namespace

void ConfigureEngine(ConfigureVLDX7 *config)
{
    TheEngine.ShowCommand = config->ShowCommand;
    TheEngine.Width = config->Width;
    TheEngine.Height = config->Height;
    TheEngine.HostInstance = config->Instance;
    TheEngine.ApplicationName = config->ApplicationName;
    TheEngine.BitsPerPixel = config->BitsPerPixel;
    TheEngine.TextureDepth = config->BitsPerPixel;
    TheEngine.ZBufferDepth = config->BitsPerPixel;
    TheEngine.ShadeMode = 1;
    TheEngine.FileAccessMode = config->FileAccessMode;

    // One block for the whole run; freed by the end of the process.
    auto *block = static_cast<uint8_t *>(std::malloc(kCachingBlockSize));
    if (block == nullptr)
        FatalError("Can't Allocate Caching Buffers");
    TheEngine.CacheBuffer1 = block;
    TheEngine.StagingBuffer = block + kCacheBufferSize;
    TheEngine.CacheBuffer2 = block + 2 * kCacheBufferSize;
    TheEngine.Config = config;
    TheEngine.CacheBuffer1Busy = 0;
    TheEngine.CacheBuffer2Busy = 0;
}

// On a 32-bit build the host record must keep the documented binary layout.
#if UINTPTR_MAX == 0xFFFFFFFFu
#include <cstddef>
static_assert(sizeof(ConfigureVLDX7) == 56);
static_assert(offsetof(ConfigureVLDX7, ArchiveFileName) == 20);
static_assert(offsetof(ConfigureVLDX7, CommandLine) == 40);
static_assert(offsetof(ConfigureVLDX7, Width) == 44);
static_assert(offsetof(ConfigureVLDX7, FileAccessMode) == 50);
static_assert(offsetof(ConfigureVLDX7, ScriptSystem) == 53);
#endif
