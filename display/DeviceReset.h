// Releasing every texture and making the rendering device again.
#pragma once

#include "display/Display.h"

// Shows a notice that discourages its use, releases the device, the sprites
// and the textures, then makes the device again (a failure is fatal).
// The flare texture and "Render" are not registered again.
void ReleaseAllTextures();

// Releases the device and forgets the material and stage-0 texture last set.
void ReleaseDevice();

// A new device on the back buffer with the chosen texture format, new render
// targets in place of the old ones (when the display has them), the effect
// quads, the viewport and the states of a recreated device.
StartupError RecreateDevice();
