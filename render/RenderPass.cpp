#include "render/RenderPass.h"

#include "display/DisplayState.h"
#include "display/FpsOverlay.h"
#include "render/DeviceCaches.h"
#include "render/Lights.h"

namespace {

// The render states last set by the pass, so that per-surface switches only
// reach the device when they change.
struct PassStates {
    bool lightingOn;
    bool cullingOn;
    bool destBlendOne;
};
PassStates States = {true, true, true};

// Objects whose blended surfaces are drawn after the flares, in the order
// they were met. Objects met once the list is full are marked instead and
// drawn after the listed ones, in list order.
ObjectNode *BlendedMeshes[kMaxBlendedMeshes];
uint16_t BlendedMeshCount;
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
        object.blendPending = 1;
        BlendedOverflow = true;
    }
}

// Sends the state only when the wanted setting differs from the cached one.
void SwitchState(bool wanted, bool &cached, D3DRENDERSTATETYPE state, DWORD onValue, DWORD offValue)
{
    if (wanted == cached)
        return;
    Device().SetRenderState(state, wanted ? onValue : offValue);
    cached = wanted;
}

void SwitchLighting(const Surface &surface)
{
    SwitchState((surface.flags & kSurfaceUnlit) == 0, States.lightingOn, D3DRENDERSTATE_LIGHTING, TRUE, FALSE);
}

void SwitchCulling(const Surface &surface)
{
    SwitchState((surface.flags & kSurfaceDoubleSided) == 0, States.cullingOn, D3DRENDERSTATE_CULLMODE, D3DCULL_CCW,
                D3DCULL_NONE);
}

void SwitchDestinationBlend(const Surface &surface)
{
    SwitchState((surface.flags & kSurfaceAdditive) != 0, States.destBlendOne, D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE,
                D3DBLEND_INVSRCALPHA);
}

void DrawSurfaceTriangles(ObjectNode &object, Surface &surface)
{
    Device().DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, object.vertexBuffer, 0, static_cast<DWORD>(object.vertexCount),
                                    surface.indices.get(), static_cast<DWORD>(surface.indexCount), 0);
}

// Stage 1 adds the second texture to the lit, textured colour of stage 0,
// through the surface's texture matrix when it asks for one.
void DrawTwoTextures(ObjectNode &object, Surface &surface)
{
    BindMaterial(surface.material);
    ApplyShadeMode(surface.smooth);
    BindTexture(0, surface.texture);
    BindTexture(1, surface.texture2);
    Device().SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    if ((surface.map2.mapFlags & kMapTextureMatrix) != 0) {
        Device().SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        Device().SetTransform(D3DTRANSFORMSTATE_TEXTURE1, AsDeviceMatrix(surface.textureMatrix));
        DrawSurfaceTriangles(object, surface);
        Device().SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    } else {
        DrawSurfaceTriangles(object, surface);
    }
    Device().SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

void DrawOneTexture(ObjectNode &object, Surface &surface)
{
    BindTexture(0, surface.texture);
    BindMaterial(surface.material);
    ApplyShadeMode(surface.smooth);
    if ((surface.map.mapFlags & kMapTextureMatrix) != 0) {
        Device().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        Device().SetTransform(D3DTRANSFORMSTATE_TEXTURE0, AsDeviceMatrix(surface.textureMatrix));
        DrawSurfaceTriangles(object, surface);
        Device().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    } else {
        DrawSurfaceTriangles(object, surface);
    }
}

bool IsHidden(const Surface &surface)
{
    return (surface.flags & kSurfaceHidden) != 0;
}

bool IsBlended(const Surface &surface)
{
    return (surface.map.mapFlags & kMapBlended) != 0;
}

// Lighting on, culling counter-clockwise faces: what the pass's caches
// assume at its start and again at its end.
void ResetPassStates()
{
    States.lightingOn = true;
    States.cullingOn = true;
    Device().SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
}

void DrawOpaqueObjects(Scene &scene, const CameraNode &camera)
{
    const Matrix4 viewProjection = ViewProjection(camera);
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        PrefetchNode(node->next);
        ObjectNode *object = NodeAs<ObjectNode>(node);
        if (object == nullptr || !IsMeshVisible(*object, viewProjection))
            continue;
        if (object->blended != 0)
            QueueBlended(*object);
        else
            DrawMeshOpaque(*object);
    }
}

// Flares add light to the frame: lit by nothing, blended one to one, and
// hidden by what was drawn before them without hiding anything themselves.
void SetFlareStates()
{
    Device().SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    Device().SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    Device().SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    Device().SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    Device().SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    Device().SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
}

void DrawFlares(Scene &scene, const CameraNode &camera)
{
    for (LightNode *light = scene.firstLight; light != nullptr; light = light->nextLight)
        if (light->lightType != 0)
            DrawFlare(*light, camera);
}

void DrawBlendedObjects(Scene &scene)
{
    Device().SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    Device().SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    States.destBlendOne = true;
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

void RestoreDefaultStates()
{
    States.destBlendOne = true;
    Device().SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    Device().SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    Device().SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    ResetPassStates();
    Device().SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
}

uint8_t Outcode(const Vector4 &corner)
{
    uint8_t code = 0;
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
            if (&object != LastBlendedMesh)
                QueueBlended(object);
            LastBlendedMesh = &object;
            continue;
        }
        if (surface.hasMap2 == 0 && TheRenderCaches.StageTexture1 != 0)
            BindTexture(1, 0);
        SwitchLighting(surface);
        SwitchCulling(surface);
        if (surface.hasMap2 != 0)
            DrawTwoTextures(object, surface);
        else
            DrawOneTexture(object, surface);
    }
    if (TheRenderCaches.StageTexture1 != 0)
        BindTexture(1, 0);
}

void DrawMeshBlended(ObjectNode &object)
{
    Device().SetTransform(D3DTRANSFORMSTATE_WORLD, AsDeviceMatrix(object.world));
    for (int16_t i = 0; i < object.surfaceCount; ++i) {
        Surface &surface = object.surfaces[i];
        if (IsHidden(surface) || !IsBlended(surface))
            continue;
        SwitchDestinationBlend(surface);
        SwitchLighting(surface);
        SwitchCulling(surface);
        if (surface.hasMap2 != 0)
            DrawTwoTextures(object, surface);
        else
            DrawOneTexture(object, surface);
    }
}

void RenderPass(Scene &scene)
{
    BlendedMeshCount = 0;
    LastBlendedMesh = nullptr;
    BlendedOverflow = false;
    if (TheDisplay.InsideFrame != 1)
        return;
    const CameraNode *camera = scene.activeCamera;
    if (camera != nullptr)
        DrawOpaqueObjects(scene, *camera);
    ResetPassStates();
    SetFlareStates();
    if (camera != nullptr)
        DrawFlares(scene, *camera);
    DrawBlendedObjects(scene);
    RestoreDefaultStates();
    DrawFpsOverlay();
}
