#include "render/Lights.h"

#include "interface/Engine.h"
#include "render/Keyframes.h"
#include "render/RenderPass.h"
#include "render/SceneUpdate.h"

namespace {

constexpr int kDeviceLightSlots = 8;
constexpr float kFlareBrightness = 0.8f;

constexpr int16_t kDistantLight = 0;
constexpr int16_t kPointLight = 1;
constexpr int16_t kSpotLight = 2;

void SetDiffuse(LightNode &light)
{
    const float intensity = light.intensity.value;
    light.d3dLight.dcvDiffuse = {light.color[0] * intensity, light.color[1] * intensity,
                                 light.color[2] * intensity, 1.0f};
}

// A byte of a colour channel, truncated toward zero; out of range and
// non-numbers wrap as the 32-bit conversion would, never undefined.
uint32_t ChannelByte(float value)
{
    const float scaled = value * kFlareBrightness * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled));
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

void BuildFlareQuad(LightNode &light)
{
    const D3DCOLOR color = FlareColor(light.color);
    const float uv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        D3DLVERTEX &corner = light.flareQuad[i];
        corner.z = 0.0f;
        corner.color = color;
        corner.specular = 0;
        corner.tu = uv[i][0];
        corner.tv = uv[i][1];
    }
    SetFlareCorners(light, light.flareRingSize * kFlareSizeFactor);
}

void BuildLightRecord(LightNode &light)
{
    light.d3dLight = D3DLIGHT7{};
    SetDiffuse(light);
    if (light.lightType == kDistantLight) {
        light.d3dLight.dltType = D3DLIGHT_DIRECTIONAL;
    } else if (light.lightType == kSpotLight) {
        light.d3dLight.dltType = D3DLIGHT_SPOT;
    } else {
        light.d3dLight.dltType = D3DLIGHT_POINT;
        BuildFlareQuad(light);
    }
    light.d3dLight.dvRange = light.range.value;
    light.d3dLight.dvAttenuation0 = 1.0f;
}

void EvaluateEnvelopeAt(Envelope &envelope, float frame)
{
    if (envelope.enveloped == 0)
        return;
    EvaluateMotion(envelope.track, frame);
    envelope.value = envelope.track.current[0];
}

void PlaceAtWorldOrigin(LightNode &light)
{
    ComposeWithParent(light.world, light.parentIndex, light.parent);
    light.work = TransformPoint({0.0f, 0.0f, 0.0f}, light.world);
    light.d3dLight.dvPosition = {light.work.x, light.work.y, light.work.z};
}

// The n-th light node of the current scene, counted from 0; null when there is none.
LightNode *NthLight(uint16_t n)
{
    if (TheEngine.CurrentScene == nullptr)
        return nullptr;
    LightNode *light = TheEngine.CurrentScene->firstLight;
    for (uint16_t i = 0; i < n && light != nullptr; ++i)
        light = light->nextLight;
    return light;
}

} // namespace

uint32_t FlareColor(const float color[3])
{
    return 0xFF000000u + ChannelByte(color[0]) * 65536u + ChannelByte(color[1]) * 256u + ChannelByte(color[2]);
}

void BuildLightRecords(Scene &scene)
{
    for (LightNode *light = scene.firstLight; light != nullptr; light = light->nextLight)
        BuildLightRecord(*light);
}

void InitD3DLights(const Scene &scene)
{
    for (int i = 0; i < kDeviceLightSlots; ++i)
        TheEngine.Device->LightEnable(i, FALSE);
    for (int j = 0; j < scene.lightCount; ++j)
        TheEngine.Device->LightEnable(j, TRUE);
}

void EvaluateLightMotion(LightNode &light, float frame)
{
    EvaluateMotion(light.motion, frame);
    const float *channels = light.motion.current;
    if (light.lightType != kDistantLight) {
        MatrixLoadTranslation(light.world, channels[0], channels[1], channels[2]);
    } else {
        MatrixLoadRotationZ(light.world, channels[5] * DegToRad);
        MatrixRotateX(light.world, channels[4] * DegToRad);
        MatrixRotateY(light.world, channels[3] * DegToRad);
    }
    EvaluateEnvelopeAt(light.intensity, frame);
    EvaluateEnvelopeAt(light.range, frame);
}

void UpdateLight(LightNode &light)
{
    if (light.lightType == kDistantLight) {
        SetDiffuse(light);
        light.work = TransformPoint({0.0f, 0.0f, 1.0f}, light.world);
        light.d3dLight.dvDirection = {light.work.x, light.work.y, light.work.z};
        light.d3dLight.dvRange = light.range.value;
        TheEngine.Device->SetLight(light.lightIndex, &light.d3dLight);
    } else if (light.lightType == kPointLight) {
        PlaceAtWorldOrigin(light);
        SetDiffuse(light);
        light.d3dLight.dvRange = light.range.value;
        TheEngine.Device->SetLight(light.lightIndex, &light.d3dLight);
    } else {
        PlaceAtWorldOrigin(light);
    }
}

void DrawFlare(LightNode &light, const CameraNode &camera)
{
    MatrixProduct(light.world, camera.viewRotation, light.world);
    TheEngine.Device->SetTransform(D3DTRANSFORMSTATE_WORLD, AsDeviceMatrix(light.world));
    BindTexture(0, TheEngine.FlareTexture);
    TheEngine.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, light.flareQuad, 4, 0);
}

void TurnOnTheLight(uint16_t index)
{
    if (TheEngine.Device != nullptr)
        TheEngine.Device->LightEnable(index, TRUE);
}

void TurnOffTheLight(uint16_t index)
{
    if (TheEngine.Device != nullptr)
        TheEngine.Device->LightEnable(index, FALSE);
}

void SetLiteRange(uint16_t n, float attenuation0, float attenuation1, float attenuation2, float range)
{
    LightNode *light = NthLight(n);
    if (light == nullptr)
        return;
    light->d3dLight.dvAttenuation0 = attenuation0;
    light->d3dLight.dvAttenuation1 = attenuation1;
    light->d3dLight.dvAttenuation2 = attenuation2;
    light->d3dLight.dvRange = range;
    light->range.value = range;
}

void SetLiteCorona(uint16_t n, float size)
{
    if (LightNode *light = NthLight(n))
        SetFlareCorners(*light, size);
}
