#include "render/Lights.h"

#include "display/DisplayState.h"
#include "render/DrawStates.h"
#include "render/Keyframes.h"
#include "render/RenderPass.h"
#include "render/SceneUpdate.h"
#include "scene/CurrentScene.h"
#include "scene/LightRecords.h"
#include "texture/TextureManager.h"

namespace {

constexpr int kDeviceLightSlots = 8;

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
    if (TheSceneSelection.CurrentScene == nullptr)
        return nullptr;
    LightNode *light = TheSceneSelection.CurrentScene->firstLight;
    for (uint16_t i = 0; i < n && light != nullptr; ++i)
        light = light->nextLight;
    return light;
}

} // namespace

void InitD3DLights(const Scene &scene)
{
    for (int i = 0; i < kDeviceLightSlots; ++i)
        TheDisplay.Device->LightEnable(i, FALSE);
    for (int j = 0; j < scene.lightCount; ++j)
        TheDisplay.Device->LightEnable(j, TRUE);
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
        TheDisplay.Device->SetLight(light.lightIndex, &light.d3dLight);
    } else if (light.lightType == kPointLight) {
        PlaceAtWorldOrigin(light);
        SetDiffuse(light);
        light.d3dLight.dvRange = light.range.value;
        TheDisplay.Device->SetLight(light.lightIndex, &light.d3dLight);
    } else {
        PlaceAtWorldOrigin(light);
    }
}

void DrawFlare(LightNode &light, const CameraNode &camera)
{
    MatrixProduct(light.world, camera.viewRotation, light.world);
    TheDisplay.Device->SetTransform(D3DTRANSFORMSTATE_WORLD, AsDeviceMatrix(light.world));
    DrawState state = kFlareDraw;
    state.texture0 = TextureSurface(TheBuiltInTextures.FlareTexture);
    ApplyDrawState(state);
    TheDisplay.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, light.flareQuad, 4, 0);
}

void TurnOnTheLight(uint16_t index)
{
    if (TheDisplay.Device != nullptr)
        TheDisplay.Device->LightEnable(index, TRUE);
}

void TurnOffTheLight(uint16_t index)
{
    if (TheDisplay.Device != nullptr)
        TheDisplay.Device->LightEnable(index, FALSE);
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
