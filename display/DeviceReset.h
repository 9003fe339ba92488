// Making the rendering device again (ReleaseAllTextures in
// interface/Lifecycle.h does it around a reset of the textures).
#pragma once

#include "display/Display.h"

// Releases the device, when there is one, and forgets it.
void ReleaseDevice();

// A new device on the back buffer with the chosen texture format, new render
// targets in place of the old ones (when the display has them) and the
// screen's viewport.
StartupError RecreateDevice();
