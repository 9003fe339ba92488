// Rendering the current scene into the 512x512 render target and putting
// that texture back on the screen: unchanged, doubled with a sideways or
// vertical shift, or blended into the second target, which keeps a trail of
// the frames. Every operation does nothing when the render targets could not
// be made (RenderToTextureSupported is 0); the screen effects draw only
// inside the frame bracket.
#pragma once

#include <cstdint>

// Renders the current scene at frame into the render target, its camera
// sized for the square target with the proportions of a 4:3 screen, after
// clearing what clearFlags names (D3DCLEAR_TARGET, D3DCLEAR_ZBUFFER; 0 keeps
// the previous content). Leaves the device on the back buffer with the
// screen's viewport and the camera sized for the screen. Without a current
// scene or its active camera the targets are switched and cleared but
// nothing is updated or drawn. Returns 1.
char RenderIntoTexture(float frame, uint32_t clearFlags);

// Draws the first effect quad (full screen unless a doubled image shifted
// it) with the render target, over the screen with the blending in force.
void RenderTexture();

// Two full-screen copies of the render target, the first opaque with its
// texture coordinates moved by shift / 1000 along u (or v), the second laid
// over it at the quads' alpha moved the other way.
void RenderTwoTexturesHorizontal(float shift);
void RenderTwoTexturesVertical(float shift);

// Blends the render target into the second target at alpha (its low 8 bits:
// 255 takes the new frame alone, 0 keeps the old picture), then draws the
// second target over the whole screen.
void RenderTwoTexturesWithBlur(uint32_t alpha);

// Gives the active surface the render target as its first-stage texture;
// nothing without an active surface.
void SetRenderingSurfAsATexture();
