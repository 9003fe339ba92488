// The render pass: objects culled whole by their bounding boxes, opaque
// surfaces drawn at once, lens flares, then blended surfaces; and the cached
// device setters every draw goes through.
#pragma once

#include "scene/Scene.h"

#include <cstdint>

// A matrix of the engine as the device's record: the same memory layout.
inline D3DMATRIX *AsDeviceMatrix(Matrix4 &matrix)
{
    return reinterpret_cast<D3DMATRIX *>(&matrix);
}

// The most objects the blended pass keeps at once; more are drawn in turns.
constexpr int kMaxBlendedMeshes = 256;

// Draws the scene as its last update left it, into the current render
// target. Draws nothing outside the frame bracket; without an active camera
// it sets the pass's states but draws no geometry.
void RenderPass(Scene &scene);

// The camera's view x projection, made once per pass for the visibility test.
Matrix4 ViewProjection(const CameraNode &camera);

// True unless all eight clip-space corners of the object's box (world x
// viewProjection) lie outside one and the same plane of the view volume.
bool IsMeshVisible(ObjectNode &object, const Matrix4 &viewProjection);

void DrawMeshOpaque(ObjectNode &object);
void DrawMeshBlended(ObjectNode &object);

// Cached device setters: each skips the device call when the value equals
// what was last sent (TheEngine.ShadeMode, CurrentMaterial, StageTexture0/1).
void ApplyShadeMode(uint8_t smooth);
// A null material sets the texture manager's default material, always.
void BindMaterial(D3DMATERIAL7 *material);
// Stages 0 and 1 only; handle 0 unbinds the stage.
void BindTexture(uint32_t stage, int16_t handle);
