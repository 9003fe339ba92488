/*
 * Fills each light node's device light record, and for lights that are neither distant nor spot, a
 * four-corner flare quad. BuildLightRecords walks the scene's light list and rebuilds each light
 * in turn. SetDiffuse, SetFlareCorners and FlareColor are the same building steps, exposed so that
 * one part can be set on its own.
 */
#include "scene/LightRecords.h"

namespace {

constexpr float kFlareBrightness = 0.8f;

// A byte of a colour channel, truncated toward zero; out of range and
// non-numbers wrap as the 32-bit conversion would, never undefined.
uint32_t ChannelByte(float value)
{
    const float scaled = value * kFlareBrightness * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    // Example: a channel of 1.0 scales to 204.0 and gives byte 204; 0.5 gives 102.
    return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

void BuildFlareQuad(LightNode &light)
{
    const D3DCOLOR color = FlareColor(light.color);
    // These pair with SetFlareCorners' order: corner 0 at (-s,-s) takes uv (0,1) and corner 3 at
    // (s,s) takes (1,0), so v runs against y.
    const float uv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        D3DLVERTEX &corner = light.flareQuad[i];
        corner.z = 0.0f;
        corner.color = color;
        corner.specular = 0;
        corner.tu = uv[i][0];
        corner.tv = uv[i][1];
    }
    // Example: a flareRingSize of 0.5 puts the corners at +-10.
    SetFlareCorners(light, light.flareRingSize * kFlareSizeFactor);
}

void BuildLightRecord(LightNode &light)
{
    // The reset leaves every field not set below at zero, including position, direction and the
    // other attenuation terms.
    light.d3dLight = D3DLIGHT7{};
    SetDiffuse(light);
    if (light.lightType == kDistantLight) {
        light.d3dLight.dltType = D3DLIGHT_DIRECTIONAL;
    } else if (light.lightType == kSpotLight) {
        light.d3dLight.dltType = D3DLIGHT_SPOT;
    } else {
        // Any type other than 0 or 2, including unknown values, becomes a point light with a flare
        // quad.
        light.d3dLight.dltType = D3DLIGHT_POINT;
        BuildFlareQuad(light);
    }
    light.d3dLight.dvRange = light.range.value;
    // A constant term of 1 with the other terms at zero gives undimmed light within dvRange.
    light.d3dLight.dvAttenuation0 = 1.0f;
}

} // namespace

void SetDiffuse(LightNode &light)
{
    const float intensity = light.intensity.value;
    // Nothing is clamped: colour 0.5 at intensity 3 gives 1.5.
    light.d3dLight.dcvDiffuse = {light.color[0] * intensity, light.color[1] * intensity,
                                 light.color[2] * intensity, 1.0f};
}

void SetFlareCorners(LightNode &light, float size)
{
    const float xs[4] = {-size, -size, size, size};
    const float ys[4] = {-size, size, -size, size};
    for (int i = 0; i < 4; ++i) {
        light.flareQuad[i].x = xs[i];
        light.flareQuad[i].y = ys[i];
    }
}

uint32_t FlareColor(const float color[3])
{
    // Example: colour {1, 0.5, 0} gives bytes 204, 102 and 0, which pack to 0xFFCC6600.
    return 0xFF000000u + ChannelByte(color[0]) * 65536u + ChannelByte(color[1]) * 256u + ChannelByte(color[2]);
}

void BuildLightRecords(Scene &scene)
{
    for (LightNode *light = scene.firstLight; light != nullptr; light = light->nextLight)
        BuildLightRecord(*light);
}
