// The device states a draw needs, as one record, and the one cache of what
// the device was last given. Each draw names a block below, sets its own
// variations (a surface's material, textures, culling...) on a copy and
// applies it: only the states that differ from the device's reach it, and
// nothing needs putting back afterwards.
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstdint>

struct DrawState {
    bool blend;                     // ALPHABLENDENABLE
    DWORD srcBlend;                 // D3DBLEND_*
    DWORD destBlend;
    bool zEnable;
    bool zWrite;
    DWORD zFunc;                    // D3DCMP_*
    bool lighting;
    DWORD cullMode;                 // D3DCULL_*
    DWORD shadeMode;                // D3DSHADE_*
    DWORD stage0Address;            // D3DTADDRESS_*, both directions
    IDirectDrawSurface7 *texture0;  // null: none
    IDirectDrawSurface7 *texture1;
    DWORD stage1ColourOp;           // D3DTOP_DISABLE, or D3DTOP_ADD for a second texture
    DWORD textureTransform0;        // D3DTTFF_*
    DWORD textureTransform1;
    D3DMATERIAL7 *material;         // null: the draw is not lit, any material will do
};

// Opaque surfaces: depth tested and written, lit, back faces culled; the
// states the device starts from (the blend factors are those waiting for
// the blended draws).
extern const DrawState kOpaqueDraw;
// Blended surfaces: over the opaque ones without hiding each other, the
// source by its alpha onto the destination as it is (additive).
extern const DrawState kBlendedDraw;
// Lens flares: light added one to one, not lit, hidden by what is in front.
extern const DrawState kFlareDraw;
// Sprites: over everything, nothing hidden or hiding, texture clamped to
// the quad's edges.
extern const DrawState kSpriteDraw;
// A picture laid over the whole screen: drawn whatever the depth buffer
// holds.
extern const DrawState kScreenEffectDraw;

// Sends the states of state that differ from what the device was last
// given; everything when that is unknown.
void ApplyDrawState(const DrawState &state);

// The device's states are no longer known (made again, textures reset, or
// set around this record): the next apply sends every state.
void ForgetDrawState();

// The state last applied, and whether the device is known to hold it.
const DrawState &LastDrawState();
bool DrawStateKnown();

// The surface of a texture handle: null for handle 0 (no texture) or
// beyond the table.
IDirectDrawSurface7 *TextureSurface(int16_t handle);
// The material drawn for a surface's: the default one for none.
D3DMATERIAL7 *SurfaceMaterial(D3DMATERIAL7 *material);
