// Scene lights as device lights: each light node keeps a ready device
// record (scene/LightRecords.h), refreshed by the scene update from its
// animated position, direction, intensity and range and sent here; point
// lights carry a lens flare, a camera-facing quad drawn additively at the
// light.
#pragma once

#include "scene/Scene.h"

#include <cstdint>

// Switches device lights 0 to 7 off, then the scene's lights on.
void InitD3DLights(const Scene &scene);

// The records the scene update made, sent to the device's light slots for
// distant and point lights (spot lights keep the device's default light).
void SendLights(Scene &scene);
// The light's flare, turned to face the camera, into the current pass.
void DrawFlare(LightNode &light, const CameraNode &camera);

// Device light slots switched by index.
void TurnOnTheLight(uint16_t index);
void TurnOffTheLight(uint16_t index);
// On the n-th light node of the current scene (from 0); nothing without one.
void SetLiteRange(uint16_t n, float attenuation0, float attenuation1, float attenuation2, float range);
void SetLiteCorona(uint16_t n, float size);
