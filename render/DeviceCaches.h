// The cached device setters: shade mode, material and stage textures are
// sent only when they differ from what the device was last given.
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstdint>

// What the device was last given.
struct RenderCaches {
    D3DMATERIAL7 *CurrentMaterial; // null = none
    int16_t ShadeMode;             // 1 = Gouraud, as a new device starts
    int16_t StageTexture0;         // texture handles; -1 = unknown
    int16_t StageTexture1;
};

// The one cache record, zero at load.
extern RenderCaches TheRenderCaches;

// After the textures were reset: no stage texture is known, and the
// material is the white one the reset set on the device, or none without a
// device (while it is being made again), so that the next surface drawn
// sets its material on the new device.
void ResetRenderCaches();

// Each skips the device call when the value equals what was last sent.
void ApplyShadeMode(uint8_t smooth);
// A null material sets the texture manager's default material, always.
void BindMaterial(D3DMATERIAL7 *material);
// Stages 0 and 1 only; handle 0 unbinds the stage.
void BindTexture(uint32_t stage, int16_t handle);
