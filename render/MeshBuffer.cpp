/*
 * Builds each loaded object's device vertex buffer from its mesh vertices. The twoTextureSets flag
 * picks either a 32-byte or a 40-byte layout, matching the vertex format declared when the buffer
 * is created. The buffer is locked, filled one vertex at a time and unlocked, and objects that do
 * not morph are then optimised. Loading a scene for drawing does this for every object node and
 * ends the process at the first failure.
 */
#include "render/MeshBuffer.h"

#include "base/FatalError.h"
#include "display/DisplayState.h"
#include "display/DriverRecord.h"
#include "scene/SceneLoader.h"

#include <cstring>

namespace {

struct OneSetVertex {
    float x, y, z, nx, ny, nz, u, v;
};
struct TwoSetVertex {
    float x, y, z, nx, ny, nz, u, v, u2, v2;
};
static_assert(sizeof(OneSetVertex) == 32 && sizeof(TwoSetVertex) == 40);

DWORD VertexBufferCaps()
{
    const DriverRecord *driver = TheDisplay.Driver;
    // Hardware transform and lighting gets a write-only buffer; any other driver, or no driver
    // record, gets a system-memory buffer.
    if (driver != nullptr && (driver->DeviceDesc.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0)
        return D3DVBCAPS_WRITEONLY;
    return D3DVBCAPS_SYSTEMMEMORY;
}

template <typename Layout>
void FillVertices(const ObjectNode &object, void *data)
{
    auto *out = static_cast<Layout *>(data);
    for (int32_t i = 0; i < object.vertexCount; ++i) {
        const MeshVertex &in = object.vertices[i];
        // Each vertex is assembled zeroed on the stack and copied in with memcpy, so the locked
        // memory is only written, never read.
        Layout vertex{};
        vertex.x = in.position.x;
        vertex.y = in.position.y;
        vertex.z = in.position.z;
        vertex.nx = in.normal.x;
        vertex.ny = in.normal.y;
        vertex.nz = in.normal.z;
        vertex.u = in.u;
        vertex.v = in.v;
        if constexpr (sizeof(Layout) == sizeof(TwoSetVertex)) {
            vertex.u2 = in.u2;
            vertex.v2 = in.v2;
        }
        std::memcpy(&out[i], &vertex, sizeof vertex);
    }
}

} // namespace

bool CreateMeshBuffer(ObjectNode &object)
{
    if (TheDisplay.Direct3D == nullptr || object.vertexCount <= 0)
        return false;
    const bool twoSets = object.twoTextureSets != 0;
    D3DVERTEXBUFFERDESC desc{};
    desc.dwSize = 16;
    desc.dwCaps = VertexBufferCaps();
    desc.dwFVF = twoSets ? D3DFVF_VERTEX2 : D3DFVF_VERTEX;
    desc.dwNumVertices = static_cast<DWORD>(object.vertexCount);
    if (FAILED(TheDisplay.Direct3D->CreateVertexBuffer(&desc, &object.vertexBuffer, 0)))
        return false;

    void *data = nullptr;
    DWORD size = 0;
    if (FAILED(object.vertexBuffer->Lock(DDLOCK_WAIT, &data, &size)))
        return false;
    const size_t needed = static_cast<size_t>(object.vertexCount) * (twoSets ? sizeof(TwoSetVertex) : sizeof(OneSetVertex));
    // If the lock reports less memory than the layout needs, the buffer is unlocked and creation
    // reported as failed; for example, 100 two-set vertices need 4000 bytes.
    if (size < needed) {
        object.vertexBuffer->Unlock();
        return false;
    }
    if (twoSets)
        FillVertices<TwoSetVertex>(object, data);
    else
        FillVertices<OneSetVertex>(object, data);
    if (FAILED(object.vertexBuffer->Unlock()))
        return false;
    // Objects that morph skip optimisation because MorphVertices locks and rewrites their buffer
    // each frame.
    if (object.morphing == 0)
        object.vertexBuffer->Optimize(TheDisplay.Device, 0);
    return true;
}

void LoadSceneForDrawing(void **handle, const char *fileName)
{
    LoadScene(handle, fileName);
    Scene &scene = *static_cast<Scene *>(*handle);
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next)
        if (ObjectNode *object = NodeAs<ObjectNode>(node); object != nullptr && !CreateMeshBuffer(*object))
            FatalError("Can't Create Vertex Buffer");
}
