// The per-frame update: local and world matrices, parents, the camera's view
// and projection and zoom envelopes, worked out by hand and computed with no
// device at all; the current scene's ambient colour, and the morphs the
// render pass writes into vertex buffers.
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

// The update with the device taken away while it runs: a device call would
// end the test on a null device.
void Update(Scene &scene, float frame)
{
    IDirect3DDevice7 *device = TheDisplay.Device;
    TheDisplay.Device = nullptr;
    UpdateScene(scene, frame);
    TheDisplay.Device = device;
}

} // namespace

TEST(SceneUpdate, StillObjectGetsTheIdentity)
{
    RecordedScene recorded(SceneHeader() + ObjectBlock("cube.lwo") + CameraLookingForward(), Square());
    Update(*recorded.scene, 0);
    Matrix4 identity;
    MatrixLoadIdentity(identity);
    EXPECT_EQ(std::memcmp(&recorded.NodeAt<ObjectNode>(1).world, &identity, sizeof identity), 0);
}

TEST(SceneUpdate, LocalMatrixIsScaleThenBankPitchHeadingThenTranslation)
{
    struct Case {
        float x, y, z, heading, pitch, bank, sx, sy, sz;
    };
    const Case cases[] = {
        {1, 2, 3, 30, 0, 0, 1, 1, 1},      {0, 0, 0, 0, 45, 0, 1, 1, 1},       {0, 0, 0, 0, 0, 60, 1, 1, 1},
        {-4, 5, 9, 30, -45, 120, 2, 0.5f, 3}, {7, -1, 2, 270, 90, -90, -1, 1, 0.25f},
    };
    for (const Case &c : cases) {
        SceneKey key = PoseKey(0, c.x, c.y, c.z);
        key.values = {c.x, c.y, c.z, c.heading, c.pitch, c.bank, c.sx, c.sy, c.sz};
        RecordedScene recorded(SceneHeader() + MovedObject("cube.lwo", {key}) + CameraLookingForward(), Square());
        Update(*recorded.scene, 0);
        Matrix4 expected;
        MatrixLoadScale(expected, c.sx, c.sy, c.sz);
        MatrixRotateZ(expected, c.bank * DegToRad);
        MatrixRotateX(expected, c.pitch * DegToRad);
        MatrixRotateY(expected, c.heading * DegToRad);
        MatrixTranslate(expected, c.x, c.y, c.z);
        const Matrix4 &world = recorded.NodeAt<ObjectNode>(1).world;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(world.m[i], expected.m[i], kTolerance) << "element " << i << " of case " << c.heading;
    }
}

TEST(SceneUpdate, ChildIsCarriedByItsTurnedParent)
{
    // The parent moved to (10, 0, 0) and turned 90 degrees in heading turns
    // the child's (0, 0, 5) into (5, 0, 0), then adds its own position.
    RecordedScene recorded(SceneHeader() + MovedObject("cube.lwo", {TurnedKey(0, 10, 0, 0, 90)}) +
                               MovedObject("cube.lwo", {PoseKey(0, 0, 0, 5)}, "ParentObject 1\n") +
                               CameraLookingForward(),
                           Square());
    Update(*recorded.scene, 0);
    ExpectPoint(TransformPoint({0, 0, 0}, recorded.NodeAt<ObjectNode>(2).world), 15, 0, 0);
}

TEST(SceneUpdate, CameraWithoutTargetLooksAlongItsOwnAxis)
{
    RecordedScene recorded(SceneHeader() + ObjectBlock("cube.lwo") + CameraLookingForward(10), Square());
    Update(*recorded.scene, 0);
    const CameraNode &camera = *recorded.scene->activeCamera;
    ExpectPoint(TransformPoint({0, 0, 0}, camera.transform), 0, 0, 10);
    SendSceneToDevice(*recorded.scene); // what the render pass sends first
    EXPECT_EQ(std::memcmp(&recorded.device().Transform(D3DTRANSFORMSTATE_VIEW), &camera.transform, sizeof(Matrix4)), 0);
    EXPECT_EQ(std::memcmp(&recorded.device().Transform(D3DTRANSFORMSTATE_PROJECTION), &camera.projection,
                          sizeof(Matrix4)),
              0);
}

TEST(SceneUpdate, CameraAimsAtItsTargetsOwnPositionNotItsWorldPosition)
{
    // The null sits at (0, 0, 10) of a parent moved far to the right; the
    // camera aims at (0, 0, 10) all the same.
    RecordedScene recorded(SceneHeader() + MovedObject("cube.lwo", {PoseKey(0, 100, 0, 0)}) +
                               "AddNullObject Aim\n" + MotionBlock("ObjectMotion (unnamed)", {PoseKey(0, 0, 0, 10)}) +
                               "ParentObject 1\n\n" +
                               MovedCamera({PoseKey(0, 0, 5, -10)}, "TargetObject 2\nZoomFactor 3.2\n"),
                           Square());
    Update(*recorded.scene, 0);
    const Vector3 aim = TransformPoint({0, 0, 10}, recorded.scene->activeCamera->transform);
    EXPECT_NEAR(aim.x, 0, kTolerance);
    EXPECT_NEAR(aim.y, 0, kTolerance);
    EXPECT_GT(aim.z, 0);
}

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

TEST(SceneUpdate, EnvelopedZoomFollowsItsEnvelope)
{
    RecordedScene recorded(SceneHeader() + ObjectBlock("cube.lwo") +
                               MovedCamera({PoseKey(0, 0, 0, -5)},
                                           EnvelopeBlock("ZoomFactor", {{3.2f, 0, 1}, {1.6f, 60, 1}})),
                           Square());
    for (float frame : {0.0f, 30.0f, 60.0f}) {
        Update(*recorded.scene, frame);
        EXPECT_NEAR(recorded.scene->activeCamera->zoom.value, 3.2f - 1.6f * frame / 60.0f, kTolerance) << frame;
    }
}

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
    RecordedScene recorded(SceneHeader() + "AmbientColor 255 128 0\nAmbIntensity 0.5\n\n" + ObjectBlock("cube.lwo") +
                               CameraLookingForward(),
                           Square());
    SetActive(recorded.scene);
    EXPECT_EQ(recorded.graphics.log.Matching("SetRenderState"),
              std::vector<std::string>{Call::SetRenderState(D3DRENDERSTATE_AMBIENT, 0x7F4000)});
    EXPECT_EQ(TheSceneSelection.CurrentScene, recorded.scene);
}

TEST(SceneUpdate, MorphWritesTheBlendedVerticesIntoTheBuffer)
{
    auto squareAt = [](float z) {
        return LwobFile({PointsChunk({{-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}}), SurfaceNamesChunk({"Default"}),
                         PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}), SurfaceChunk("Default", {})});
    };
    RecordedScene recorded(SceneHeader() +
                               ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{0, 0, 1}, {1, 10, 1}}) +
                                                           "MorphTarget 2\n") +
                               ObjectBlock("far.lwo") + CameraLookingForward(),
                           {{"cube.lwo", squareAt(0)}, {"far.lwo", squareAt(4)}});
    ObjectNode &morphing = recorded.NodeAt<ObjectNode>(1);
    Update(*recorded.scene, 5);
    SendSceneToDevice(*recorded.scene);

    void *data = nullptr;
    DWORD size = 0;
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
    morphing.vertexBuffer->Unlock();
}

TEST(SceneUpdate, MorphSkipsAFrameWhoseBufferCannotBeLocked)
{
    RecordedScene recorded(SceneHeader() +
                               ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{1, 0, 1}}) + "MorphTarget 2\n") +
                               MovedObject("cube.lwo", {PoseKey(0, 3, 0, 0)}, "ParentObject 1\n") +
                               CameraLookingForward(),
                           Square());
    recorded.graphics.Fail(FakeStep::LockVertexBuffer);
    Update(*recorded.scene, 0);
    SendSceneToDevice(*recorded.scene);
    // The parent step still runs for the child.
    ExpectPoint(TransformPoint({0, 0, 0}, recorded.NodeAt<ObjectNode>(2).world), 3, 0, 0);
    EXPECT_EQ(recorded.graphics.log.Count("vb1.Unlock"), 0u);
}
