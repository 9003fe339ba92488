// The active scene: the SetActive family, the cameras the host picks, and
// one frame of the scene drawn: the update (scene/SceneUpdate.h), then the
// render pass.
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
// The scene updated to the frame, then drawn by the render pass into the
// current render target.
void DrawSceneAt(Scene &scene, float frame);

// DrawSceneAt on the current scene, which must exist (the process ends with
// a message without one); nothing without a device.
void RenderFrame(float frame);
