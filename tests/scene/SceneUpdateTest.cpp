// The per-frame update on the processor: local and world matrices, parents,
// the camera's view and zoom envelopes, worked out by hand. The scenes are
// loaded and updated with no display and no device at all: an update that
// reached for the device would end the test on a null pointer.
#include "scene/SceneUpdate.h"

#include "display/DisplayState.h"
#include "math/Matrix.h"
#include "scene/SceneLoader.h"
#include "support/EngineState.h"
#include "support/LwobWriter.h"
#include "support/SceneFixtures.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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

// A scene loaded from text and object files with the display and device
// taken away, its first camera active and sized for a 640x480 screen.
class DeviceFreeScene {
public:
    DeviceFreeScene(const std::string &sceneText, std::vector<DataFile> files)
    {
        files.push_back(TextFile("scene.lws", sceneText));
        data_ = std::make_unique<SceneData>(DataAccess::PlainFiles, files);
        TheDisplay = DisplayState{};
        void *handle = nullptr;
        LoadScene(&handle, "scene.lws");
        scene = static_cast<Scene *>(handle);
        for (SceneNode *node = scene->firstNode; node != nullptr && scene->activeCamera == nullptr; node = node->next)
            scene->activeCamera = NodeAs<CameraNode>(node);
        if (CameraNode *camera = scene->activeCamera) {
            SetCameraSize(*camera, 640, 480);
            camera->nearPlane = 1.0f;
            camera->farPlane = 10000.0f;
        }
    }
    ~DeviceFreeScene() { FreeScene(scene); }

    Scene *scene = nullptr;
    // The n-th node of the list (0 is the list head).
    template <typename Node>
    Node &NodeAt(int position) const
    {
        SceneNode *node = scene->firstNode;
        for (int i = 0; i < position; ++i)
            node = node->next;
        return *NodeAs<Node>(node);
    }

private:
    EngineStateGuard guard_;
    std::unique_ptr<SceneData> data_;
};

} // namespace

TEST(SceneUpdateWithoutDevice, StillObjectGetsTheIdentity)
{
    DeviceFreeScene recorded(SceneHeader() + ObjectBlock("cube.lwo") + CameraLookingForward(), Square());
    UpdateScene(*recorded.scene, 0);
    Matrix4 identity;
    MatrixLoadIdentity(identity);
    EXPECT_EQ(std::memcmp(&recorded.NodeAt<ObjectNode>(1).world, &identity, sizeof identity), 0);
}

TEST(SceneUpdateWithoutDevice, LocalMatrixIsScaleThenBankPitchHeadingThenTranslation)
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
        DeviceFreeScene recorded(SceneHeader() + MovedObject("cube.lwo", {key}) + CameraLookingForward(), Square());
        UpdateScene(*recorded.scene, 0);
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

TEST(SceneUpdateWithoutDevice, ChildIsCarriedByItsTurnedParent)
{
    // The parent moved to (10, 0, 0) and turned 90 degrees in heading turns
    // the child's (0, 0, 5) into (5, 0, 0), then adds its own position.
    DeviceFreeScene recorded(SceneHeader() + MovedObject("cube.lwo", {TurnedKey(0, 10, 0, 0, 90)}) +
                               MovedObject("cube.lwo", {PoseKey(0, 0, 0, 5)}, "ParentObject 1\n") +
                               CameraLookingForward(),
                           Square());
    UpdateScene(*recorded.scene, 0);
    ExpectPoint(TransformPoint({0, 0, 0}, recorded.NodeAt<ObjectNode>(2).world), 15, 0, 0);
}

TEST(SceneUpdateWithoutDevice, CameraWithoutTargetLooksAlongItsOwnAxis)
{
    DeviceFreeScene recorded(SceneHeader() + ObjectBlock("cube.lwo") + CameraLookingForward(10), Square());
    UpdateScene(*recorded.scene, 0);
    const CameraNode &camera = *recorded.scene->activeCamera;
    ExpectPoint(TransformPoint({0, 0, 0}, camera.transform), 0, 0, 10);
}

TEST(SceneUpdateWithoutDevice, CameraAimsAtItsTargetsOwnPositionNotItsWorldPosition)
{
    // The null sits at (0, 0, 10) of a parent moved far to the right; the
    // camera aims at (0, 0, 10) all the same.
    DeviceFreeScene recorded(SceneHeader() + MovedObject("cube.lwo", {PoseKey(0, 100, 0, 0)}) +
                               "AddNullObject Aim\n" + MotionBlock("ObjectMotion (unnamed)", {PoseKey(0, 0, 0, 10)}) +
                               "ParentObject 1\n\n" +
                               MovedCamera({PoseKey(0, 0, 5, -10)}, "TargetObject 2\nZoomFactor 3.2\n"),
                           Square());
    UpdateScene(*recorded.scene, 0);
    const Vector3 aim = TransformPoint({0, 0, 10}, recorded.scene->activeCamera->transform);
    EXPECT_NEAR(aim.x, 0, kTolerance);
    EXPECT_NEAR(aim.y, 0, kTolerance);
    EXPECT_GT(aim.z, 0);
}

TEST(SceneUpdateWithoutDevice, EnvelopedZoomFollowsItsEnvelope)
{
    DeviceFreeScene recorded(SceneHeader() + ObjectBlock("cube.lwo") +
                               MovedCamera({PoseKey(0, 0, 0, -5)},
                                           EnvelopeBlock("ZoomFactor", {{3.2f, 0, 1}, {1.6f, 60, 1}})),
                           Square());
    for (float frame : {0.0f, 30.0f, 60.0f}) {
        UpdateScene(*recorded.scene, frame);
        EXPECT_NEAR(recorded.scene->activeCamera->zoom.value, 3.2f - 1.6f * frame / 60.0f, kTolerance) << frame;
    }
}
