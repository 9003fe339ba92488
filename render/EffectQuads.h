// The two screen quads of the full-screen effects (EffectVertices: quad A is
// vertices 0 to 3, quad B 4 to 7, each a triangle fan).
#pragma once

#include "platform/d3d/D3D7.h"

extern D3DTLVERTEX EffectVertices[8];

// Both quads over the whole screen (Width x Height), white at alpha 63,
// texture coordinates (0, 0) to (1, 1).
void SetupScreenQuads();

// Both quads over a 512x512 render target, white at alpha 127.
void SetupTextureQuads();
