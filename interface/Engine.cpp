/*
 * Holds the facade's own state, the host's four input callbacks and the start-up flag, and passes
 * the host's configuration on to the display and the file access layer. On 32-bit builds it also
 * checks the configuration record's size and field offsets at compile time.
 */
#include "interface/Engine.h"

#include "display/DisplayState.h"
#include "vdisk/FileAccess.h"

VeltraKeyCallback KeyCallback;
VeltraMouseCallback LeftButtonCallback;
VeltraMouseCallback RightButtonCallback;
VeltraMouseCallback MouseMoveCallback;

int EngineInitialised;

void ConfigureEngine(ConfigureVLDX7 *config)
{
    ConfigureDisplay(config);
    // The file access layer gets only the mode, while the display receives the whole record.
    StartFileAccess(config->FileAccessMode);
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
