/*
 * Picks the scene and camera that drawing uses, and draws one frame of it. SetActive stores the
 * scene and writes its ambient colour to the device; each variant then builds light records,
 * device lights or both. SetCamera resets the chosen camera's size and clip planes through
 * InitCamera. RenderFrame and DrawSceneAt run UpdateScene before RenderPass, so each frame is
 * drawn from the state updated to that frame.
 */
#include "render/ActiveScene.h"

#include "display/DisplayState.h"
#include "render/Lights.h"
#include "render/RenderPass.h"
#include "scene/CurrentScene.h"
#include "scene/LightRecords.h"
#include "scene/SceneUpdate.h"


namespace {

constexpr float kDefaultNearPlane = 1.0f;
constexpr float kDefaultFarPlane = 10000.0f;

// A colour byte times the intensity, truncated toward zero and kept in 16
// signed bits; values beyond 32 bits and non-numbers give 0 instead of
// undefined behaviour.
int16_t ScaledChannel(uint8_t byte, float intensity)
{
    const float value = static_cast<float>(byte) * intensity;
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    // The int32 step is needed because a float outside int32 range cannot be converted directly
    // without undefined behaviour.
    return static_cast<int16_t>(static_cast<int32_t>(value));
}

} // namespace

// Example: byte 200 at intensity 0.5 gives 100 per channel. A channel above 255, such as 255 at
// intensity 2 giving 510, spills into the byte above it. A negative channel becomes a large
// unsigned value before packing.
uint32_t SceneAmbientColor(const Scene &scene)
{
    const float k = scene.ambientIntensity;
    const auto r = static_cast<uint32_t>(static_cast<int32_t>(ScaledChannel(scene.ambientColor[0], k)));
    const auto g = static_cast<uint32_t>(static_cast<int32_t>(ScaledChannel(scene.ambientColor[1], k)));
    const auto b = static_cast<uint32_t>(static_cast<int32_t>(ScaledChannel(scene.ambientColor[2], k)));
    return r * 65536u + g * 256u + b;
}

void SetActive(Scene *scene)
{
    TheSceneSelection.CurrentScene = scene;
    if (scene != nullptr && TheDisplay.Device != nullptr)
        TheDisplay.Device->SetRenderState(D3DRENDERSTATE_AMBIENT, SceneAmbientColor(*scene));
}

void SetActiveL(Scene *scene)
{
    // Light records are built with or without a device; SetActiveD3D skips them and sets only the
    // device's lights.
    SetActive(scene);
    if (scene != nullptr)
        BuildLightRecords(*scene);
}

void SetActiveLD3D(Scene *scene)
{
    SetActiveL(scene);
    if (scene != nullptr && TheDisplay.Device != nullptr)
        InitD3DLights(*scene);
}

void SetActiveD3D(Scene *scene)
{
    SetActive(scene);
    if (scene != nullptr && TheDisplay.Device != nullptr)
        InitD3DLights(*scene);
}

// Counting starts at 1, so n = 0 never matches and leaves the scene with no active camera.
void SetCamera(uint16_t n)
{
    Scene &scene = RequireCurrentScene();
    scene.activeCamera = nullptr;
    uint16_t count = 0;
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        CameraNode *camera = NodeAs<CameraNode>(node);
        if (camera != nullptr && ++count == n) {
            scene.activeCamera = camera;
            InitCamera(*camera);
            return;
        }
    }
}

void SetCameraNearAndFarClipPlanes(float nearPlane, float farPlane)
{
    Scene *scene = TheSceneSelection.CurrentScene;
    if (scene == nullptr || scene->activeCamera == nullptr)
        return;
    scene->activeCamera->nearPlane = nearPlane;
    scene->activeCamera->farPlane = farPlane;
}

void InitCamera(CameraNode &camera)
{
    SetCameraSize(camera, static_cast<float>(TheDisplay.Width), static_cast<float>(TheDisplay.Height));
    camera.nearPlane = kDefaultNearPlane;
    camera.farPlane = kDefaultFarPlane;
}

void RenderFrame(float frame)
{
    // The current scene is required before the device check, so a missing scene ends the process
    // even when there is no device.
    Scene &scene = RequireCurrentScene();
    if (TheDisplay.Device == nullptr)
        return;
    DrawSceneAt(scene, frame);
}

void DrawSceneAt(Scene &scene, float frame)
{
    UpdateScene(scene, frame);
    RenderPass(scene);
}
