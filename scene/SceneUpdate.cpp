/*
 * Advances a loaded scene to a frame in two passes over the node list. First every object, null
 * and light evaluates its motion channels into a local matrix; then each is combined with its
 * parent's world matrix, and lights copy their results into their device light fields. The active
 * camera is handled apart from the list, after it in both passes, so its target's channels and its
 * parent's matrix are current when its view and projection are built. Calling UpdateHierarchy
 * again without EvaluateMotions would compose matrices that were already composed.
 */
#include "scene/SceneUpdate.h"

#include "math/Matrix.h"
#include "scene/Keyframes.h"
#include "scene/LightRecords.h"

#include <cmath>

namespace {

// The local matrix of a node from its motion's current values: scale, then
// bank about Z, pitch about X, heading about Y, then translation. The product
// of those five matrices is written out row by row instead of multiplied:
// the update builds one for every node in every frame, and most of the
// products' terms are known zeros and ones.
void BuildLocalMatrix(Matrix4 &matrix, const Motion &motion)
{
    // Channels 0 to 2 are the translation, 3 to 5 are heading, pitch and bank in degrees, and 6 to
    // 8 are the scale. With all angles 0 and scale 1 the upper 3x3 is the identity; a heading of
    // 90 turns row 0 into (0, 0, -1).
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
        m[4 * row + 0] = x * cosHeading + z * sinHeading;
        m[4 * row + 1] = y;
        m[4 * row + 2] = z * cosHeading - x * sinHeading;
        m[4 * row + 3] = 0.0f;
    }
    // The translation sits in the last row, so points are row vectors on the left of the matrix.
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
        if (object.morphing != 0)
            EvaluateMotion(object.morph, frame);
        EvaluateMotion(object.motion, frame);
        // Only the local matrix is written into world here; UpdateNode composes in the parent
        // afterwards.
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
    // Cameras in the list are skipped; only the scene's active camera is evaluated, by
    // EvaluateCamera.
    case SceneNodeKind::Camera:
    case SceneNodeKind::ListHead:
        break;
    }
}


void EvaluateCamera(CameraNode &camera, float frame)
{
    EvaluateMotion(camera.motion, frame);
    BuildLocalMatrix(camera.transform, camera.motion);
    // A zoom without an envelope keeps the value it was loaded with.
    if (camera.zoom.enveloped != 0) {
        EvaluateMotion(camera.zoom.track, frame);
        camera.zoom.value = camera.zoom.track.current[0];
    }
}


void UpdateNode(SceneNode &node)
{
    switch (node.kind) {
    case SceneNodeKind::Object: {
        auto &object = static_cast<ObjectNode &>(node);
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
    // A target that is neither an object nor a null, such as a light, falls through to the point
    // ahead.
    if (camera.targetIndex != 0) {
        const Motion *motion = nullptr;
        if (const ObjectNode *object = NodeAs<ObjectNode>(camera.target))
            motion = &object->motion;
        else if (const NullNode *null = NodeAs<NullNode>(camera.target))
            motion = &null->motion;
        if (motion != nullptr)
            return {motion->current[0], motion->current[1], motion->current[2]};
    }
    // This uses the parent-composed transform, because UpdateCamera composes it before calling
    // here.
    return TransformPoint({0.0f, 0.0f, 1.0f}, camera.transform);
}


void UpdateCamera(CameraNode &camera)
{
    ComposeWithParent(camera.transform, camera.parentIndex, camera.parent);
    const Vector3 target = LookPoint(camera);
    const Vector3 eye = TransformPoint({0.0f, 0.0f, 0.0f}, camera.transform);
    // Bank is passed as the roll of the view. The transform is then replaced by the view matrix,
    // which EvaluateCamera rebuilds from the channels in the next frame.
    const CameraView view = BuildCameraView(eye, target, camera.motion.current[5]);
    camera.transform = view.view;
    camera.viewRotation = view.inverseRotation;
    camera.projection = BuildProjection(camera.zoom.value, camera.nearPlane, camera.farPlane, camera.aspect);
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

} // namespace

void ComposeWithParent(Matrix4 &matrix, int32_t parentIndex, const SceneNode *parent)
{
    // Index 0 means no parent. Only object and null parents contribute, so a light or camera
    // parent leaves the matrix unchanged. Nodes are composed in list order, so a child uses
    // whatever its parent's world matrix holds at that moment.
    if (parentIndex == 0 || parent == nullptr)
        return;
    if (parent->kind == SceneNodeKind::Object)
        MatrixProduct(matrix, matrix, static_cast<const ObjectNode *>(parent)->world);
    else if (parent->kind == SceneNodeKind::Null)
        MatrixProduct(matrix, matrix, static_cast<const NullNode *>(parent)->world);
}


void SetCameraSize(CameraNode &camera, float width, float height)
{
    // The aspect is height over width: 640 by 480 gives 0.75.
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

void EvaluateLightMotion(LightNode &light, float frame)
{
    EvaluateMotion(light.motion, frame);
    const float *channels = light.motion.current;
    // Lights other than distant ones take only the position channels. Distant lights take only the
    // three rotations, applied in the same bank, pitch, heading order as BuildLocalMatrix.
    if (light.lightType != kDistantLight) {
        MatrixLoadTranslation(light.world, channels[0], channels[1], channels[2]);
    } else {
        MatrixLoadRotationZ(light.world, channels[5] * DegToRad);
        MatrixRotateX(light.world, channels[4] * DegToRad);
        MatrixRotateY(light.world, channels[3] * DegToRad);
    }
    // Envelopes without keys keep their loaded values, such as the unlimited range set by the
    // loader.
    EvaluateEnvelopeAt(light.intensity, frame);
    EvaluateEnvelopeAt(light.range, frame);
}

void UpdateLight(LightNode &light)
{
    // A distant light's direction is its world matrix applied to (0, 0, 1), with no parent
    // composed in. Point lights get position, SetDiffuse and range; any other type gets only its
    // position here.
    if (light.lightType == kDistantLight) {
        SetDiffuse(light);
        light.work = TransformPoint({0.0f, 0.0f, 1.0f}, light.world);
        light.d3dLight.dvDirection = {light.work.x, light.work.y, light.work.z};
        light.d3dLight.dvRange = light.range.value;
    } else if (light.lightType == kPointLight) {
        PlaceAtWorldOrigin(light);
        SetDiffuse(light);
        light.d3dLight.dvRange = light.range.value;
    } else {
        PlaceAtWorldOrigin(light);
    }
}

void UpdateScene(Scene &scene, float frame)
{
    // The frame must be stored before evaluation, and evaluation must come before the hierarchy
    // pass, which composes the fresh local matrices.
    SetCurrentFrame(scene, frame);
    EvaluateMotions(scene);
    UpdateHierarchy(scene);
}
