// The per-frame scene update, on the processor only: every node's motion
// brought to a frame, local and world matrices, morph amounts, the light
// records and the active camera's view and projection. It touches no
// device; the render pass sends what it computed (render/SceneToDevice.h).
#pragma once

#include "scene/Scene.h"

#include <cstdint>

// The whole update at a frame: the frame, the motions, then the hierarchy.
// Rendering into a texture and to the screen share it.
void UpdateScene(Scene &scene, float frame);

void SetCurrentFrame(Scene &scene, float frame);
// Every node's motion and envelopes at the scene's current frame, turned into
// local matrices; then the active camera's.
void EvaluateMotions(Scene &scene);
// Parents, the light records and the camera's view and projection, in list
// order.
void UpdateHierarchy(Scene &scene);

// matrix = matrix x the parent's world matrix, when the node has a parent of
// a kind that has one (object or null); anything else leaves it alone.
void ComposeWithParent(Matrix4 &matrix, int32_t parentIndex, const SceneNode *parent);

// width, height and aspect = height / width.
void SetCameraSize(CameraNode &camera, float width, float height);
void SetCameraSizeAndAspect(CameraNode &camera, float width, float height, float aspect);

// The light's motion and envelopes at the frame, and its matrix: position
// only for point and spot lights, rotation only for distant ones.
void EvaluateLightMotion(LightNode &light, float frame);
// The light's record after its parent: position or direction, colour and
// range for distant and point lights, the position alone for spot lights.
void UpdateLight(LightNode &light);
