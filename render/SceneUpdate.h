// The per-frame scene update: the current scene and its camera, every
// node's motion brought to a frame, local and world matrices, morphs, lights
// and the camera's view and projection sent to the device.
#pragma once

#include "scene/Scene.h"

#include <cstdint>

// Makes the scene current and sets the device's ambient colour from it.
void SetActive(Scene *scene);
// The same, then the scene's light records and/or the device's light slots.
void SetActiveL(Scene *scene);
void SetActiveLD3D(Scene *scene);
void SetActiveD3D(Scene *scene);

// The device ambient colour of a scene: each colour byte times the
// intensity, truncated, packed as 0x00RRGGBB without clamping.
uint32_t SceneAmbientColor(const Scene &scene);

// The n-th camera of the current scene (counted from 1 in list order)
// becomes its active camera, sized for the screen; no such camera leaves the
// scene without one. Nothing without a current scene.
void SetCamera(uint16_t n);
// Near and far planes of the current scene's active camera; nothing without one.
void SetCameraNearAndFarClipPlanes(float nearPlane, float farPlane);

// The display's size and aspect, near plane 1 and far plane 10000.
void InitCamera(CameraNode &camera);
// width, height and aspect = height / width.
void SetCameraSize(CameraNode &camera, float width, float height);
void SetCameraSizeAndAspect(CameraNode &camera, float width, float height, float aspect);

void SetCurrentFrame(Scene &scene, float frame);
// Every node's motion and envelopes at the scene's current frame, turned into
// local matrices; then the active camera's.
void EvaluateMotions(Scene &scene);
// Morphs, parents, the per-frame light update and the camera's view and
// projection, in list order.
void UpdateHierarchy(Scene &scene);

// matrix = matrix x the parent's world matrix, when the node has a parent of
// a kind that has one (object or null); anything else leaves it alone.
void ComposeWithParent(Matrix4 &matrix, int32_t parentIndex, const SceneNode *parent);

// The update at the frame and the render pass, on the current scene (nothing
// without one).
void RenderFrame(float frame);
