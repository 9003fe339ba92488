// The frame bracket, clearing and presenting, and the release of the display
// objects. Every operation here does nothing to a display that is not there
// (before start-up or after the shut-down sequence).
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstdint>

// Begins the device scene and sets InsideFrame.
void BeginRendering();
// Ends the device scene and clears InsideFrame.
void EndRendering();

// Clears what flags names (D3DCLEAR_TARGET, _ZBUFFER, _STENCIL) over the
// whole viewport to black, depth 1.0 and stencil 0; the device's result.
HRESULT ClearBuffers(uint32_t flags);

// Presents the back buffer, unless a frame is open (then 0 and nothing
// presented). A lost display is restored and gives 1; other failures give
// their code.
HRESULT FlipScreen(uint32_t flags);

// Restores the primary surface, back buffer and z-buffer where they are lost.
void RestoreSurfaces();

// Releases the z-buffer, the primary chain (and with it the back buffer), the
// device, Direct3D and DirectDraw, each when present, and forgets them.
void ReleaseDisplay();
