// Vertex buffers of loaded objects: their layouts, which are optimised, and
// the load failing when the device cannot make one.
#include "RenderFixtures.h"

#include "display/DisplayState.h"
#include "render/MeshBuffer.h"
#include "scene/SceneLoader.h"
#include "support/LwobWriter.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Locks the buffer, copies its first count floats into a vector and unlocks it again. The caller
// must ask for no more floats than the buffer holds, because the copy reads count * 4 bytes from
// the locked pointer.
std::vector<float> BufferFloats(IDirect3DVertexBuffer7 *buffer, size_t count)
{
    void *data = nullptr;
    DWORD size = 0;
    EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
    std::vector<float> floats(count);
    std::memcpy(floats.data(), data, count * sizeof(float));
    buffer->Unlock();
    return floats;
}

} // namespace

TEST(MeshBuffer, StaticObjectsAreOptimisedAndMorphingOnesStayLockable)
{
    // The first object has a Metamorph envelope and names object 2 as its morph target, so its
    // vertices change with the frame. The second object is a plain copy that never morphs.
    RecordedScene recorded(SceneHeader() +
                               ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{0, 0, 1}}) + "MorphTarget 2\n") +
                               ObjectBlock("cube.lwo") + CameraLookingForward(),
                           {{"cube.lwo", SquareObject()}});
    void *data = nullptr;
    DWORD size = 0;
    IDirect3DVertexBuffer7 *morphing = recorded.NodeAt<ObjectNode>(1).vertexBuffer;
    IDirect3DVertexBuffer7 *still = recorded.NodeAt<ObjectNode>(2).vertexBuffer;
    EXPECT_EQ(morphing->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
    morphing->Unlock();
    // The loader optimises the vertex buffer of an object that doesn't morph, so Lock on that
    // buffer fails. This is how the test tells the two kinds of buffer apart.
    EXPECT_NE(still->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);

    D3DVERTEXBUFFERDESC desc{};
    // DirectX 7 requires dwSize to be set before the description can be filled in.
    desc.dwSize = sizeof desc;
    ASSERT_EQ(morphing->GetVertexBufferDesc(&desc), D3D_OK);
    // D3DFVF_VERTEX is a position, a normal and one pair of texture coordinates per vertex, and
    // the square has 4 points.
    EXPECT_EQ(desc.dwFVF, D3DFVF_VERTEX);
    EXPECT_EQ(desc.dwNumVertices, 4u);
}

TEST(MeshBuffer, VerticesAreCopiedInTheLayoutOfTheirTextureSets)
{
    RecordedScene recorded(SceneHeader() + ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{0, 0, 1}}) +
                                                                       "MorphTarget 1\n") +
                               CameraLookingForward(),
                           {{"cube.lwo", SquareObject()}});
    ObjectNode &object = recorded.NodeAt<ObjectNode>(1);
    // Each vertex takes 8 floats in the D3DFVF_VERTEX layout, so the square's 4 vertices make 32
    // floats.
    const std::vector<float> one = BufferFloats(object.vertexBuffer, 8 * 4);
    for (int i = 0; i < 4; ++i) {
        const MeshVertex &v = object.vertices[i];
        // Element k of vertex i sits at index i * 8 + k. For example, vertex 2's u is at 22.
        const float expected[8] = {v.position.x, v.position.y, v.position.z, v.normal.x,
                                   v.normal.y,   v.normal.z,   v.u,          v.v};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(one[i * 8 + k], expected[k]) << i << " " << k;
    }
}

TEST(MeshBufferDeathTest, LoadEndsWhenTheDeviceCannotMakeABuffer)
{
    FakeGraphics graphics;
    EngineStateGuard guard;
    FakeDisplay display = graphics.StartDisplay();
    TheDisplay.Direct3D = display.direct3D;
    TheDisplay.Device = display.device;
    // The fake device refuses CreateVertexBuffer, so loading cube.lwo reaches the error path that
    // exits with status 1.
    graphics.Fail(FakeStep::CreateVertexBuffer);
    SceneData data(DataAccess::PlainFiles, {TextFile("scene.lws", SceneHeader() + ObjectBlock("cube.lwo") +
                                                                       CameraLookingForward()),
                                            {"cube.lwo", SquareObject()}});
    void *handle = nullptr;
    // EXPECT_EXIT runs the load in a child process, so the exit doesn't end the test run. The
    // message is a regular expression matched against the child's stderr.
    EXPECT_EXIT(LoadSceneForDrawing(&handle, "scene.lws"), testing::ExitedWithCode(1), "Can't Create Vertex Buffer");
}
