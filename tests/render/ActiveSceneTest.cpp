// The active scene on a recording device: the cameras the host picks, the
// current scene's ambient colour, and what the render pass sends of the
// update (view and projection, the morphs written into vertex buffers). The
// update's own arithmetic is tested without a device (tests/scene/).
#include "RenderFixtures.h"

#include "display/DisplayState.h"
#include "render/ActiveScene.h"
#include "render/SceneToDevice.h"
#include "scene/CurrentScene.h"
#include "scene/SceneUpdate.h"
#include "support/LwobWriter.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr float kTolerance = 1e-4f;

void ExpectPoint(const Vector3 &actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, kTolerance);
    EXPECT_NEAR(actual.y, y, kTolerance);
    EXPECT_NEAR(actual.z, z, kTolerance);
}

std::vector<DataFile> Square()
{
    return {{"cube.lwo", SquareObject()}};
}

} // namespace

// UpdateScene at frame 0 computes the camera's matrices, and SendSceneToDevice must hand them to
// the device bit for bit. memcmp over sizeof(Matrix4) catches any rounding or reordering that a
// near-compare would let through.
TEST(SceneUpdate, ThePassSendsTheCamerasViewAndProjection)
{
    RecordedScene recorded(SceneHeader() + ObjectBlock("cube.lwo") + CameraLookingForward(10), Square());
    UpdateScene(*recorded.scene, 0);
    const CameraNode &camera = *recorded.scene->activeCamera;
    SendSceneToDevice(*recorded.scene); // what the render pass sends first
    EXPECT_EQ(std::memcmp(&recorded.device().Transform(D3DTRANSFORMSTATE_VIEW), &camera.transform, sizeof(Matrix4)), 0);
    EXPECT_EQ(std::memcmp(&recorded.device().Transform(D3DTRANSFORMSTATE_PROJECTION), &camera.projection,
                          sizeof(Matrix4)),
              0);
}

// The scene's one camera starts at 640x480 with aspect 0.75, which is 480/640. SetCamera(2) and
// SetCamera(0) both leave activeCamera null, so camera numbers start at 1 and a number past the
// count clears the selection. Choosing camera 1 again puts near and far back to 1 and 10000 and
// drops the 2 and 50 set earlier.
TEST(SceneUpdate, SetCameraCountsCamerasAndResetsTheirSize)
{
    RecordedScene recorded(SceneHeader() + ObjectBlock("cube.lwo") + CameraLookingForward(), Square());
    CameraNode *camera = recorded.scene->activeCamera;
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->width, 640.0f);
    EXPECT_EQ(camera->height, 480.0f);
    EXPECT_EQ(camera->aspect, 0.75f);
    SetCameraNearAndFarClipPlanes(2, 50);
    EXPECT_EQ(camera->nearPlane, 2.0f);
    EXPECT_EQ(camera->farPlane, 50.0f);

    SetCamera(2);
    EXPECT_EQ(recorded.scene->activeCamera, nullptr);
    SetCamera(0);
    EXPECT_EQ(recorded.scene->activeCamera, nullptr);
    SetCameraNearAndFarClipPlanes(3, 30); // no camera: nothing to change
    SetCamera(1);
    EXPECT_EQ(recorded.scene->activeCamera, camera);
    EXPECT_EQ(camera->nearPlane, 1.0f);
    EXPECT_EQ(camera->farPlane, 10000.0f);
}

// Each byte is multiplied by the intensity and truncated, then packed as 0xRRGGBB. With 0.5, 255
// gives 127.5, which becomes 127 (0x7F), and 128 gives 64 (0x40). With intensity 2, red gives 510
// (0x1FE), and shifting that by 16 gives 0x1FE0000.
TEST(SceneUpdate, AmbientColourIsTheTruncatedScaledBytes)
{
    struct Case {
        uint8_t r, g, b;
        float intensity;
        uint32_t expected;
    };
    const Case cases[] = {
        {255, 128, 0, 0.5f, 0x7F4000},
        {255, 255, 255, 1.0f, 0xFFFFFF},
        {255, 0, 0, 2.0f, 0x1FE0000}, // not clamped: the byte spills upwards
        {10, 20, 30, 0.0f, 0},
    };
    // A fresh Scene for each case, so no colour or intensity carries over from the previous one.
    for (const Case &c : cases) {
        Scene scene;
        scene.ambientColor[0] = c.r;
        scene.ambientColor[1] = c.g;
        scene.ambientColor[2] = c.b;
        scene.ambientIntensity = c.intensity;
        EXPECT_EQ(SceneAmbientColor(scene), c.expected) << int(c.r) << " x " << c.intensity;
    }
}

TEST(SceneUpdate, SetActiveSendsTheAmbientColour)
{
    // The ambient values match the first case above, so SetActive must send 0x7F4000 as its only
    // SetRenderState. It must also make this scene the current one in TheSceneSelection.
    RecordedScene recorded(SceneHeader() + "AmbientColor 255 128 0\nAmbIntensity 0.5\n\n" + ObjectBlock("cube.lwo") +
                               CameraLookingForward(),
                           Square());
    SetActive(recorded.scene);
    EXPECT_EQ(recorded.graphics.log.Matching("SetRenderState"),
              std::vector<std::string>{Call::SetRenderState(D3DRENDERSTATE_AMBIENT, 0x7F4000)});
    EXPECT_EQ(TheSceneSelection.CurrentScene, recorded.scene);
}

// The first object's Metamorph envelope targets the second object, whose square sits at z 4
// instead of 0. At frame 5 the blend is halfway, so z goes from 0 to 0 + 0.5 * (4 - 0) = 2, which
// the 0.5 * z + 2 check encodes.
TEST(SceneUpdate, MorphWritesTheBlendedVerticesIntoTheBuffer)
{
    // Both shapes share the same x and y corners and triangles, so only z can change under the
    // morph.
    auto squareAt = [](float z) {
        return LwobFile({PointsChunk({{-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}}), SurfaceNamesChunk({"Default"}),
                         PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}), SurfaceChunk("Default", {})});
    };
    RecordedScene recorded(SceneHeader() +
                               ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{0, 0, 1}, {1, 10, 1}}) +
                                                           "MorphTarget 2\n") +
                               ObjectBlock("far.lwo") + CameraLookingForward(),
                           {{"cube.lwo", squareAt(0)}, {"far.lwo", squareAt(4)}});
    // Nodes are numbered from 1 in scene order, so node 1 is the morphing object and MorphTarget 2
    // names the far square.
    ObjectNode &morphing = recorded.NodeAt<ObjectNode>(1);
    UpdateScene(*recorded.scene, 5);
    SendSceneToDevice(*recorded.scene);

    void *data = nullptr;
    DWORD size = 0;
    // Reads back what the pass wrote. Each vertex is 32 bytes, eight floats, with the position at
    // floats 0 to 2 and the texture coordinates at 6 and 7.
    ASSERT_EQ(morphing.vertexBuffer->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
    for (int i = 0; i < morphing.vertexCount; ++i) {
        float vertex[8];
        std::memcpy(vertex, static_cast<uint8_t *>(data) + i * 32, sizeof vertex);
        const MeshVertex &own = morphing.vertices[i];
        EXPECT_NEAR(vertex[0], own.position.x, kTolerance) << i; // same x and y in both shapes
        EXPECT_NEAR(vertex[2], 0.5f * own.position.z + 2.0f, kTolerance) << i;
        EXPECT_EQ(vertex[6], own.u) << i; // texture coordinates untouched
        EXPECT_EQ(vertex[7], own.v) << i;
    }
    // Pairs with the Lock above.
    morphing.vertexBuffer->Unlock();
}

// A failed vertex-buffer lock only skips that frame's morph. The rest of the update still runs, so
// the child object with ParentObject 1 is placed at its key position (3, 0, 0).
TEST(SceneUpdate, MorphSkipsAFrameWhoseBufferCannotBeLocked)
{
    RecordedScene recorded(SceneHeader() +
                               ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{1, 0, 1}}) + "MorphTarget 2\n") +
                               MovedObject("cube.lwo", {PoseKey(0, 3, 0, 0)}, "ParentObject 1\n") +
                               CameraLookingForward(),
                           Square());
    // Set before the update so the pass's lock of the morphing object's buffer fails.
    recorded.graphics.Fail(FakeStep::LockVertexBuffer);
    UpdateScene(*recorded.scene, 0);
    SendSceneToDevice(*recorded.scene);
    // The parent step still runs for the child.
    ExpectPoint(TransformPoint({0, 0, 0}, recorded.NodeAt<ObjectNode>(2).world), 3, 0, 0);
    // No Unlock may follow a lock that failed.
    EXPECT_EQ(recorded.graphics.log.Count("vb1.Unlock"), 0u);
}
