// The render pass: objects culled whole by their bounding boxes, opaque
// surfaces drawn at once, lens flares, then blended surfaces.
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
