/*
 * Moves scene lights into the device's light slots and draws their flares. Slots are switched on
 * by count when a scene is activated, and each pass fills them from the prepared record of every
 * distant or point light. Slots can also be toggled directly by index. The range and corona
 * setters edit the n-th light of the current scene, and the next send carries the change to the
 * device.
 */
#include "render/Lights.h"

#include "display/DisplayState.h"
#include "render/ActiveScene.h"
#include "render/DrawStates.h"
#include "render/RenderPass.h"
#include "scene/CurrentScene.h"
#include "scene/Keyframes.h"
#include "scene/LightRecords.h"
#include "texture/TextureManager.h"

namespace {

constexpr int kDeviceLightSlots = 8;

// The n-th light node of the current scene, counted from 0; null when there is none.
LightNode *NthLight(uint16_t n)
{
    if (TheSceneSelection.CurrentScene == nullptr)
        return nullptr;
    LightNode *light = TheSceneSelection.CurrentScene->firstLight;
    // Walks the light list from its head, so an n past the end gives null rather than the last
    // light.
    for (uint16_t i = 0; i < n && light != nullptr; ++i)
        light = light->nextLight;
    return light;
}

} // namespace

void InitD3DLights(const Scene &scene)
{
    for (int i = 0; i < kDeviceLightSlots; ++i)
        TheDisplay.Device->LightEnable(i, FALSE);
    // Enables slots 0 to lightCount - 1 by count, not by each light's own lightIndex.
    for (int j = 0; j < scene.lightCount; ++j)
        TheDisplay.Device->LightEnable(j, TRUE);
}

void SendLights(Scene &scene)
{
    for (LightNode *light = scene.firstLight; light != nullptr; light = light->nextLight)
        if (light->lightType == kDistantLight || light->lightType == kPointLight)
            TheDisplay.Device->SetLight(light->lightIndex, &light->d3dLight);
}

void DrawFlare(LightNode &light, const CameraNode &camera)
{
    // Overwrites the light's world matrix in place with its product by the camera's viewRotation,
    // which turns the flare quad to face the camera.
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
    // The range is stored both in the device record, which the next SendLights carries, and in the
    // node's own range value.
    light->range.value = range;
}

void SetLiteCorona(uint16_t n, float size)
{
    if (LightNode *light = NthLight(n))
        SetFlareCorners(*light, size);
}
