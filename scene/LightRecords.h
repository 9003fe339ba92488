// Scene lights as device light records: each light node keeps a ready
// device record and, for point lights, the lens flare's quad, built from the
// scene data when it loads and refreshed by the scene update.
#pragma once

#include "scene/Scene.h"

#include <cstdint>

// Light types of the scene file.
constexpr int16_t kDistantLight = 0;
constexpr int16_t kPointLight = 1;
constexpr int16_t kSpotLight = 2;

// Size factor of a flare quad: corners at +-flareRingSize x this.
constexpr float kFlareSizeFactor = 20.0f;

// Rebuilds every light's device record and flare quad from the scene data,
// discarding run-time range and flare changes.
void BuildLightRecords(Scene &scene);

// The flare's colour: each colour channel x 0.8 as a byte, alpha 255.
uint32_t FlareColor(const float color[3]);

// The device record's diffuse colour: the light's colour x its intensity.
void SetDiffuse(LightNode &light);

// The flare quad's corners at +-size.
void SetFlareCorners(LightNode &light, float size);
