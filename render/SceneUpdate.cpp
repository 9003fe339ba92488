/*
 * Advances the current scene to a frame and draws it. A frame runs four steps in order. It stores
 * the frame number and evaluates every node's channels into local matrices. Next it walks the node
 * list, composing each matrix with its parent, morphing meshes and updating lights and the active
 * camera. Last comes the render pass. Composition reads the parent's world matrix as it stands at
 * that moment, so a parent must precede its children in the list. The activation functions set the
 * current scene and the device's ambient colour from it, and can also build light records and
 * switch device lights.
 */
#include "render/SceneUpdate.h"

#include "display/DisplayState.h"
#include "render/Keyframes.h"
#include "render/Lights.h"
#include "render/RenderPass.h"
#include "scene/CurrentScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kDefaultNearPlane = 1.0f;
constexpr float kDefaultFarPlane = 10000.0f;
constexpr uint32_t kStrideOneTextureSet = 32;
constexpr uint32_t kStrideTwoTextureSets = 40;

// The local matrix of a node from its motion's current values: scale, then
// bank about Z, pitch about X, heading about Y, then translation. The product
// of those five matrices is written out row by row instead of multiplied:
// the update builds one for every node in every frame, and most of the
// products' terms are known zeros and ones.
void BuildLocalMatrix(Matrix4 &matrix, const Motion &motion)
{
    // Channels read here: 0 to 2 position, 3 heading, 4 pitch and 5 bank in degrees, 6 to 8 scale
    // along x, y and z.
    const float *c = motion.current;
    const float sinBank = std::sin(c[5] * DegToRad), cosBank = std::cos(c[5] * DegToRad);
    const float sinPitch = std::sin(c[4] * DegToRad), cosPitch = std::cos(c[4] * DegToRad);
    const float sinHeading = std::sin(c[3] * DegToRad), cosHeading = std::cos(c[3] * DegToRad);
    // The rows of scale x bank.
    const float scaledBank[3][3] = {{c[6] * cosBank, c[6] * sinBank, 0.0f},
                                    {-c[7] * sinBank, c[7] * cosBank, 0.0f},
                                    {0.0f, 0.0f, c[8]}};
    float *m = matrix.m;
    for (int row = 0; row < 3; ++row) {
        const float x = scaledBank[row][0];
        const float y = scaledBank[row][1] * cosPitch - scaledBank[row][2] * sinPitch;
        const float z = scaledBank[row][1] * sinPitch + scaledBank[row][2] * cosPitch;
        // Each row of scale x bank is rotated by pitch in y and z, then by heading in x and z. The
        // fourth column is zero and row 3 holds the translation. With no rotation and scale 2 the
        // upper block is diag(2, 2, 2).
        m[4 * row + 0] = x * cosHeading + z * sinHeading;
        m[4 * row + 1] = y;
        m[4 * row + 2] = z * cosHeading - x * sinHeading;
        m[4 * row + 3] = 0.0f;
    }
    m[12] = c[0];
    m[13] = c[1];
    m[14] = c[2];
    m[15] = 1.0f;
}

void EvaluateNode(SceneNode &node, float frame)
{
    switch (node.kind) {
    case SceneNodeKind::Object: {
        auto &object = static_cast<ObjectNode &>(node);
        // The morph track is evaluated first, and only for morphing objects; its channel 0 is the
        // amount MorphVertices blends by.
        if (object.morphing != 0)
            EvaluateMotion(object.morph, frame);
        EvaluateMotion(object.motion, frame);
        // At this point world holds only the local matrix, until UpdateHierarchy composes it with
        // the parent.
        BuildLocalMatrix(object.world, object.motion);
        break;
    }
    case SceneNodeKind::Null: {
        auto &null = static_cast<NullNode &>(node);
        EvaluateMotion(null.motion, frame);
        BuildLocalMatrix(null.world, null.motion);
        break;
    }
    case SceneNodeKind::Light:
        EvaluateLightMotion(static_cast<LightNode &>(node), frame);
        break;
    case SceneNodeKind::Camera:
    case SceneNodeKind::ListHead:
        break;
    }
}

void EvaluateCamera(CameraNode &camera, float frame)
{
    EvaluateMotion(camera.motion, frame);
    // The transform is still a local matrix here; UpdateCamera later replaces it with the view
    // matrix.
    BuildLocalMatrix(camera.transform, camera.motion);
    // Without a zoom envelope, zoom.value keeps its last set value.
    if (camera.zoom.enveloped != 0) {
        EvaluateMotion(camera.zoom.track, frame);
        camera.zoom.value = camera.zoom.track.current[0];
    }
}

// Blends the object's vertex positions and normals towards its morph target
// by the morph amount, in place in its vertex buffer; texture coordinates
// stay. A buffer that cannot be locked keeps last frame's vertices.
void MorphVertices(ObjectNode &object)
{
    const ObjectNode *target = object.morphTarget;
    if (object.vertexBuffer == nullptr || target == nullptr)
        return;
    void *data = nullptr;
    DWORD size = 0;
    if (FAILED(object.vertexBuffer->Lock(DDLOCK_WAIT, &data, &size)))
        return;
    const uint32_t stride = object.twoTextureSets != 0 ? kStrideTwoTextureSets : kStrideOneTextureSet;
    const int32_t count = std::min(object.vertexCount, target->vertexCount);
    const float m = object.morph.current[0];
    const float keep = 1.0f - m;
    auto *bytes = static_cast<uint8_t *>(data);
    for (int32_t i = 0; i < count && (static_cast<uint64_t>(i) + 1) * stride <= size; ++i) {
        const MeshVertex &own = object.vertices[i];
        const MeshVertex &goal = target->vertices[i];
        const float blended[6] = {
            keep * own.position.x + m * goal.position.x, keep * own.position.y + m * goal.position.y,
            keep * own.position.z + m * goal.position.z, keep * own.normal.x + m * goal.normal.x,
            keep * own.normal.y + m * goal.normal.y,     keep * own.normal.z + m * goal.normal.z,
        };
        std::memcpy(bytes + static_cast<size_t>(i) * stride, blended, sizeof blended);
    }
    object.vertexBuffer->Unlock();
}

void UpdateNode(SceneNode &node)
{
    switch (node.kind) {
    case SceneNodeKind::Object: {
        auto &object = static_cast<ObjectNode &>(node);
        if (object.morphing == 1)
            MorphVertices(object);
        // Uses the parent's world matrix as it stands, so a parent placed later in the list
        // contributes only its local matrix this frame.
        ComposeWithParent(object.world, object.parentIndex, object.parent);
        break;
    }
    case SceneNodeKind::Null: {
        auto &null = static_cast<NullNode &>(node);
        ComposeWithParent(null.world, null.parentIndex, null.parent);
        break;
    }
    case SceneNodeKind::Light:
        UpdateLight(static_cast<LightNode &>(node));
        break;
    case SceneNodeKind::Camera:
    case SceneNodeKind::ListHead:
        break;
    }
}

// A camera aims at its target's own position channels (its local position,
// without the target's parent), or one unit ahead of itself.
Vector3 LookPoint(const CameraNode &camera)
{
    // A targetIndex of 0 means no target; a target that is neither an object nor a null node also
    // falls back to the point one unit ahead.
    if (camera.targetIndex != 0) {
        const Motion *motion = nullptr;
        if (const ObjectNode *object = NodeAs<ObjectNode>(camera.target))
            motion = &object->motion;
        else if (const NullNode *null = NodeAs<NullNode>(camera.target))
            motion = &null->motion;
        if (motion != nullptr)
            return {motion->current[0], motion->current[1], motion->current[2]};
    }
    // The point (0, 0, 1) through the camera's composed matrix, one unit along its local z axis.
    return TransformPoint({0.0f, 0.0f, 1.0f}, camera.transform);
}

void UpdateCamera(CameraNode &camera)
{
    ComposeWithParent(camera.transform, camera.parentIndex, camera.parent);
    const Vector3 target = LookPoint(camera);
    const Vector3 eye = TransformPoint({0.0f, 0.0f, 0.0f}, camera.transform);
    const CameraView view = BuildCameraView(eye, target, camera.motion.current[5]);
    // transform now holds the view matrix and viewRotation the inverse rotation that DrawFlare
    // uses to turn flares toward the camera.
    camera.transform = view.view;
    camera.viewRotation = view.inverseRotation;
    TheDisplay.Device->SetTransform(D3DTRANSFORMSTATE_VIEW, AsDeviceMatrix(camera.transform));
    // The projection is rebuilt every frame from zoom, near and far planes and aspect, so the
    // setters below take effect at the next frame.
    camera.projection = BuildProjection(camera.zoom.value, camera.nearPlane, camera.farPlane, camera.aspect);
    TheDisplay.Device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, AsDeviceMatrix(camera.projection));
}

// A colour byte times the intensity, truncated toward zero and kept in 16
// signed bits; values beyond 32 bits and non-numbers give 0 instead of
// undefined behaviour.
int16_t ScaledChannel(uint8_t byte, float intensity)
{
    const float value = static_cast<float>(byte) * intensity;
    // The negated comparison also catches NaN, since converting a float outside the int32 range is
    // undefined; for example, byte 200 at intensity 1.5 gives 300.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int16_t>(static_cast<int32_t>(value));
}

} // namespace

void ComposeWithParent(Matrix4 &matrix, int32_t parentIndex, const SceneNode *parent)
{
    // A parentIndex of 0 means no parent, and parents that are neither objects nor null nodes add
    // nothing.
    if (parentIndex == 0 || parent == nullptr)
        return;
    if (parent->kind == SceneNodeKind::Object)
        MatrixProduct(matrix, matrix, static_cast<const ObjectNode *>(parent)->world);
    else if (parent->kind == SceneNodeKind::Null)
        MatrixProduct(matrix, matrix, static_cast<const NullNode *>(parent)->world);
}

uint32_t SceneAmbientColor(const Scene &scene)
{
    const float k = scene.ambientIntensity;
    const auto r = static_cast<uint32_t>(static_cast<int32_t>(ScaledChannel(scene.ambientColor[0], k)));
    const auto g = static_cast<uint32_t>(static_cast<int32_t>(ScaledChannel(scene.ambientColor[1], k)));
    const auto b = static_cast<uint32_t>(static_cast<int32_t>(ScaledChannel(scene.ambientColor[2], k)));
    // Packed as red << 16, green << 8, blue; for example, channels 128, 64 and 255 give
    // 0x008040FF.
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
    // SetActiveL adds light records; SetActiveLD3D also switches device lights, and SetActiveD3D
    // switches them without rebuilding records.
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

void SetCamera(uint16_t n)
{
    // Cameras are counted from 1 in list order; n = 0 or n past the last camera leaves the scene
    // with no active camera.
    Scene &scene = RequireCurrentScene();
    scene.activeCamera = nullptr;
    uint16_t count = 0;
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        CameraNode *camera = NodeAs<CameraNode>(node);
        if (camera != nullptr && ++count == n) {
            scene.activeCamera = camera;
            // Choosing a camera resets its size to the screen and its near and far planes to 1 and
            // 10000.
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
    // Takes effect when UpdateCamera next builds the projection.
    scene->activeCamera->nearPlane = nearPlane;
    scene->activeCamera->farPlane = farPlane;
}

void InitCamera(CameraNode &camera)
{
    SetCameraSize(camera, static_cast<float>(TheDisplay.Width), static_cast<float>(TheDisplay.Height));
    camera.nearPlane = kDefaultNearPlane;
    camera.farPlane = kDefaultFarPlane;
}

void SetCameraSize(CameraNode &camera, float width, float height)
{
    // The aspect is height over width: 640 x 480 gives 0.75.
    SetCameraSizeAndAspect(camera, width, height, height / width);
}

void SetCameraSizeAndAspect(CameraNode &camera, float width, float height, float aspect)
{
    camera.width = width;
    camera.height = height;
    camera.aspect = aspect;
}

void SetCurrentFrame(Scene &scene, float frame)
{
    scene.currentFrame = frame;
}

void EvaluateMotions(Scene &scene)
{
    const float frame = scene.currentFrame;
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next)
        EvaluateNode(*node, frame);
    if (scene.activeCamera != nullptr)
        EvaluateCamera(*scene.activeCamera, frame);
}

void UpdateHierarchy(Scene &scene)
{
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next)
        UpdateNode(*node);
    if (scene.activeCamera != nullptr)
        UpdateCamera(*scene.activeCamera);
}

void RenderFrame(float frame)
{
    Scene &scene = RequireCurrentScene();
    // Without a device the whole frame is skipped, including storing the frame number.
    if (TheDisplay.Device == nullptr)
        return;
    SetCurrentFrame(scene, frame);
    // Motions produce local matrices, the hierarchy walk composes them and builds the camera view,
    // and only then does the pass send and draw.
    EvaluateMotions(scene);
    UpdateHierarchy(scene);
    RenderPass(scene);
}
