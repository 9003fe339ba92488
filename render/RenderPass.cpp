/*
 * Draws one scene in three phases. Visible objects have their opaque surfaces drawn at once while
 * objects with blended surfaces are queued; then light flares; then the queued blended surfaces,
 * over everything opaque. The queue, its count, the last queued object and the overflow flag are
 * file state that every pass resets. Objects beyond the queue's capacity are flagged on their node
 * instead.
 */
#include "render/RenderPass.h"

#include "display/DisplayState.h"
#include "display/FpsOverlay.h"
#include "render/DrawStates.h"
#include "render/Lights.h"
#include "render/SceneToDevice.h"

namespace {

// Objects whose blended surfaces are drawn after the flares, in the order
// they were met. Objects met once the list is full are marked instead and
// drawn after the listed ones, in list order.
ObjectNode *BlendedMeshes[kMaxBlendedMeshes];
uint16_t BlendedMeshCount;
// The object DrawMeshOpaque last queued for a blended surface, so that consecutive blended
// surfaces of one object queue it only once.
ObjectNode *LastBlendedMesh;
bool BlendedOverflow;

IDirect3DDevice7 &Device()
{
    return *TheDisplay.Device;
}

void QueueBlended(ObjectNode &object)
{
    if (BlendedMeshCount < kMaxBlendedMeshes) {
        BlendedMeshes[BlendedMeshCount++] = &object;
    } else {
        // The node flag is picked up and cleared by DrawBlendedObjects' scene walk;
        // BlendedOverflow lets that walk be skipped when nothing overflowed.
        object.blendPending = 1;
        BlendedOverflow = true;
    }
}

// The block with the surface's own variations: lighting, culling, the
// destination blend of a blended surface, shading, material and textures;
// stage 1 adds the second texture to the lit, textured colour of stage 0.
// A texture matrix is used on stage 1 when the second map asks for one, on
// stage 0 when a one-texture surface's map does.
DrawState SurfaceState(const DrawState &block, const Surface &surface)
{
    DrawState state = block;
    state.lighting = (surface.flags & kSurfaceUnlit) == 0;
    // Single-sided surfaces cull counter-clockwise triangles.
    state.cullMode = (surface.flags & kSurfaceDoubleSided) == 0 ? D3DCULL_CCW : D3DCULL_NONE;
    // Only a block that already blends takes the surface's additive or alpha-over destination.
    if (block.blend)
        state.destBlend = (surface.flags & kSurfaceAdditive) != 0 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA;
    state.shadeMode = surface.smooth == 1 ? D3DSHADE_GOURAUD : D3DSHADE_FLAT;
    state.material = SurfaceMaterial(surface.material);
    state.texture0 = TextureSurface(surface.texture);
    if (surface.hasMap2 != 0) {
        state.texture1 = TextureSurface(surface.texture2);
        state.stage1ColourOp = D3DTOP_ADD;
        if ((surface.map2.mapFlags & kMapTextureMatrix) != 0)
            state.textureTransform1 = D3DTTFF_COUNT2;
    } else if ((surface.map.mapFlags & kMapTextureMatrix) != 0) {
        state.textureTransform0 = D3DTTFF_COUNT2;
    }
    return state;
}

void DrawSurface(const DrawState &block, ObjectNode &object, Surface &surface)
{
    const DrawState state = SurfaceState(block, surface);
    ApplyDrawState(state);
    // Texture matrices are sent only for the stages SurfaceState switched on, and both stages take
    // the surface's one textureMatrix.
    if (state.textureTransform0 != D3DTTFF_DISABLE)
        Device().SetTransform(D3DTRANSFORMSTATE_TEXTURE0, AsDeviceMatrix(surface.textureMatrix));
    if (state.textureTransform1 != D3DTTFF_DISABLE)
        Device().SetTransform(D3DTRANSFORMSTATE_TEXTURE1, AsDeviceMatrix(surface.textureMatrix));
    Device().DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, object.vertexBuffer, 0, static_cast<DWORD>(object.vertexCount),
                                    surface.indices.get(), static_cast<DWORD>(surface.indexCount), 0);
}

bool IsHidden(const Surface &surface)
{
    return (surface.flags & kSurfaceHidden) != 0;
}

bool IsBlended(const Surface &surface)
{
    return (surface.map.mapFlags & kMapBlended) != 0;
}

void DrawOpaqueObjects(Scene &scene, const CameraNode &camera)
{
    const Matrix4 viewProjection = ViewProjection(camera);
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        PrefetchNode(node->next);
        ObjectNode *object = NodeAs<ObjectNode>(node);
        if (object == nullptr || !IsMeshVisible(*object, viewProjection))
            continue;
        // Objects flagged blended as a whole skip the opaque pass and are only queued.
        if (object->blended != 0)
            QueueBlended(*object);
        else
            DrawMeshOpaque(*object);
    }
}

void DrawFlares(Scene &scene, const CameraNode &camera)
{
    for (LightNode *light = scene.firstLight; light != nullptr; light = light->nextLight)
        if (light->lightType != 0)
            DrawFlare(*light, camera);
}

void DrawBlendedObjects(Scene &scene)
{
    // Queued objects are drawn first, in the order met, then overflowed ones in scene-list order,
    // each flag cleared as it is drawn.
    for (uint16_t i = 0; i < BlendedMeshCount; ++i)
        DrawMeshBlended(*BlendedMeshes[i]);
    if (!BlendedOverflow)
        return;
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        ObjectNode *object = NodeAs<ObjectNode>(node);
        if (object != nullptr && object->blendPending != 0) {
            object->blendPending = 0;
            DrawMeshBlended(*object);
        }
    }
}

uint8_t Outcode(const Vector4 &corner)
{
    uint8_t code = 0;
    // Bits: 0x02/0x04 beyond x = -w / x = w, 0x08/0x10 beyond y = -w / y = w, 0x20 at or behind z
    // = 0, 0x40 beyond z = w.
    if (corner.x <= -corner.w)
        code |= 0x02;
    else if (corner.x > corner.w)
        code |= 0x04;
    if (corner.y <= -corner.w)
        code |= 0x08;
    else if (corner.y > corner.w)
        code |= 0x10;
    if (corner.z <= 0.0f)
        code |= 0x20;
    else if (corner.z > corner.w)
        code |= 0x40;
    return code;
}

} // namespace

Matrix4 ViewProjection(const CameraNode &camera)
{
    Matrix4 viewProjection;
    MatrixProduct(viewProjection, camera.transform, camera.projection);
    return viewProjection;
}

bool IsMeshVisible(ObjectNode &object, const Matrix4 &viewProjection)
{
    Matrix4 toClip;
    MatrixProduct(toClip, object.world, viewProjection);
    // Starts with all bits set and ANDs in each corner's code, so a bit that survives means all
    // eight corners lie beyond that same plane. For example, corners all with x > w keep 0x04 and
    // the object is culled.
    uint8_t common = 0xFF;
    for (int i = 0; i < 8; ++i) {
        object.clipCorners[i] = TransformPoint4(object.boxCorners[i], toClip);
        common &= Outcode(object.clipCorners[i]);
    }
    return common == 0;
}

void DrawMeshOpaque(ObjectNode &object)
{
    Device().SetTransform(D3DTRANSFORMSTATE_WORLD, AsDeviceMatrix(object.world));
    for (int16_t i = 0; i < object.surfaceCount; ++i) {
        Surface &surface = object.surfaces[i];
        if (IsHidden(surface))
            continue;
        if (IsBlended(surface)) {
            // Reached only for objects whose blended flag is 0; LastBlendedMesh keeps an object's
            // consecutive blended surfaces from queuing it again.
            if (&object != LastBlendedMesh)
                QueueBlended(object);
            LastBlendedMesh = &object;
            continue;
        }
        DrawSurface(kOpaqueDraw, object, surface);
    }
}

void DrawMeshBlended(ObjectNode &object)
{
    Device().SetTransform(D3DTRANSFORMSTATE_WORLD, AsDeviceMatrix(object.world));
    for (int16_t i = 0; i < object.surfaceCount; ++i) {
        Surface &surface = object.surfaces[i];
        if (IsHidden(surface) || !IsBlended(surface))
            continue;
        DrawSurface(kBlendedDraw, object, surface);
    }
}

void RenderPass(Scene &scene)
{
    SendSceneToDevice(scene);
    // The queue is reset after the device send and before the frame check, so an early return
    // leaves it empty.
    BlendedMeshCount = 0;
    LastBlendedMesh = nullptr;
    BlendedOverflow = false;
    if (TheDisplay.InsideFrame != 1)
        return;
    const CameraNode *camera = scene.activeCamera;
    if (camera != nullptr)
        DrawOpaqueObjects(scene, *camera);
    if (camera != nullptr)
        DrawFlares(scene, *camera);
    DrawBlendedObjects(scene);
    DrawFpsOverlay();
}
