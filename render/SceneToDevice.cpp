/*
 * Pushes the scene update's results to the device at the start of a render pass. Every object
 * whose morphing is 1 gets its blended vertices rewritten into its own vertex buffer, then the
 * light records are sent. Last come the active camera's view and projection matrices. No motion is
 * evaluated here; only already computed values are copied.
 */
#include "render/SceneToDevice.h"

#include "display/DisplayState.h"
#include "render/Lights.h"
#include "render/RenderPass.h"

#include <algorithm>
#include <cstring>

namespace {

// These strides match the 32- and 40-byte layouts the buffers were created with.
constexpr uint32_t kStrideOneTextureSet = 32;
constexpr uint32_t kStrideTwoTextureSets = 40;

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
    // Only as many vertices as both meshes have are blended, and the loop also stops once a whole
    // stride no longer fits in the locked size.
    const int32_t count = std::min(object.vertexCount, target->vertexCount);
    // m is the morph amount: 0 keeps the object's own vertices and 1 gives the target's; for
    // example, m = 0.25 between x values 0 and 8 gives 2.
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
        // The six floats overwrite the position and normal at the start of each vertex, leaving
        // the texture coordinates after them untouched.
        std::memcpy(bytes + static_cast<size_t>(i) * stride, blended, sizeof blended);
    }
    object.vertexBuffer->Unlock();
}

void SendCamera(CameraNode &camera)
{
    TheDisplay.Device->SetTransform(D3DTRANSFORMSTATE_VIEW, AsDeviceMatrix(camera.transform));
    TheDisplay.Device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, AsDeviceMatrix(camera.projection));
}

} // namespace

void SendSceneToDevice(Scene &scene)
{
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next)
        if (ObjectNode *object = NodeAs<ObjectNode>(node); object != nullptr && object->morphing == 1)
            MorphVertices(*object);
    SendLights(scene);
    if (scene.activeCamera != nullptr)
        SendCamera(*scene.activeCamera);
}
