/*
 * Checks the scene model directly: AppendNode links nodes of any kind in order after a list head
 * and chains lights separately, FindOrdinalNode numbers objects and nulls together from 1, and
 * NodeAs yields null when the kind does not match. FreeScene must release each object's vertex
 * buffer and clear the current scene and active surface in TheSceneSelection when they point into
 * the freed scene, leaving them alone otherwise. The current-scene getters read the frame fields
 * of whatever scene is selected and end the process when none is.
 */
#include "scene/CurrentScene.h"
#include "scene/Scene.h"

#include "support/EngineState.h"

#include <gtest/gtest.h>

namespace {

// Counts its releases, so that freeing a scene is seen to release buffers.
class CountingVertexBuffer : public IDirect3DVertexBuffer7 {
public:
    // Holds a reference to the caller's counter, which must outlive the buffer.
    explicit CountingVertexBuffer(int &releases) : releases_(releases) {}
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    // Counts the call and frees nothing, since the buffers live on the test's stack.
    uint32_t Release() override
    {
        ++releases_;
        return 0;
    }
    // The methods other than Release answer with failure codes and change nothing.
    HRESULT Lock(DWORD, void **, DWORD *) override { return DDERR_UNSUPPORTED; }
    HRESULT Unlock() override { return DDERR_UNSUPPORTED; }
    HRESULT Optimize(IDirect3DDevice7 *, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC *) override { return DDERR_UNSUPPORTED; }

private:
    int &releases_;
};

// A scene as the parser builds one: list head first, then light, object A,
// null B, camera, object C.
Scene *BuildScene()
{
    // Built on the heap and handed to FreeScene at the end of each test that uses it.
    auto *scene = new Scene();
    AppendNode<ListHeadNode>(*scene);
    AppendNode<LightNode>(*scene);
    ObjectNode *a = AppendNode<ObjectNode>(*scene);
    // Object A owns two surfaces, an index array on the first only, and two motion keys, so
    // freeing has owned arrays to release and surface 1 stays empty.
    a->surfaceCount = 2;
    a->surfaces.reset(new Surface[2]());
    a->surfaces[0].indices.reset(new uint16_t[3]());
    a->motion.keys.reset(new MotionKey[2]());
    a->motion.keyCount = 2;
    AppendNode<NullNode>(*scene);
    AppendNode<CameraNode>(*scene);
    AppendNode<ObjectNode>(*scene);
    return scene;
}

ObjectNode &ObjectAt(Scene &scene, int ordinal)
{
    // The ordinal must name an object; ordinal 2 is null B, for which NodeAs returns nullptr.
    return *NodeAs<ObjectNode>(FindOrdinalNode(scene, ordinal));
}

} // namespace

TEST(SceneModel, NodesAreAppendedInOrderBehindTheListHead)
{
    Scene *scene = BuildScene();
    const SceneNodeKind expected[] = {SceneNodeKind::ListHead, SceneNodeKind::Light, SceneNodeKind::Object,
                                      SceneNodeKind::Null, SceneNodeKind::Camera, SceneNodeKind::Object};
    SceneNode *node = scene->firstNode;
    for (SceneNodeKind kind : expected) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->kind, kind);
        node = node->next;
    }
    EXPECT_EQ(node, nullptr);
    // lastNode is object C, and nothing follows it.
    EXPECT_EQ(scene->lastNode->kind, SceneNodeKind::Object);
    EXPECT_EQ(scene->lastNode->next, nullptr);
    FreeScene(scene);
}

TEST(SceneModel, LightsAreChainedAgainInListOrder)
{
    Scene *scene = BuildScene();
    // The light from BuildScene is the first in the light chain; lights appended later join it
    // even with an object between them.
    EXPECT_EQ(scene->firstLight, NodeAs<LightNode>(scene->firstNode->next));
    LightNode *second = AppendNode<LightNode>(*scene);
    AppendNode<ObjectNode>(*scene);
    LightNode *third = AppendNode<LightNode>(*scene);
    EXPECT_EQ(scene->firstLight->nextLight, second);
    EXPECT_EQ(second->nextLight, third);
    EXPECT_EQ(third->nextLight, nullptr);
    EXPECT_EQ(scene->lastLight, third);
    FreeScene(scene);
}

TEST(SceneModel, NewNodesAreZeroFilled)
{
    Scene scene;
    // Appended to a scene on the stack and deleted directly, without FreeScene.
    LightNode *light = AppendNode<LightNode>(scene);
    EXPECT_EQ(light->kind, SceneNodeKind::Light);
    EXPECT_EQ(light->motion.keyCount, 0);
    EXPECT_EQ(light->motion.keys, nullptr);
    EXPECT_EQ(light->d3dLight.dvRange, 0.0f);
    EXPECT_EQ(light->name[0], '\0');
    EXPECT_EQ(light->parent, nullptr);
    delete light;
}

TEST(SceneModel, OrdinalsCountObjectsAndNullsTogether)
{
    Scene *scene = BuildScene();
    SceneNode *objectA = scene->firstNode->next->next;
    SceneNode *nullB = objectA->next;
    SceneNode *objectC = scene->lastNode;
    // The light and camera are not counted: A is 1, B is 2, C is 3.
    EXPECT_EQ(FindOrdinalNode(*scene, 1), objectA);
    EXPECT_EQ(FindOrdinalNode(*scene, 2), nullB);
    EXPECT_EQ(FindOrdinalNode(*scene, 3), objectC);
    // Zero, negatives and ordinals past the last object or null find nothing.
    for (int none : {0, -1, 4})
        EXPECT_EQ(FindOrdinalNode(*scene, none), nullptr) << none;
    EXPECT_EQ(NodeAs<ObjectNode>(nullB), nullptr);
    EXPECT_EQ(NodeAs<NullNode>(nullB), nullB);
    FreeScene(scene);
}

TEST(SceneModel, FreeingReleasesEveryVertexBuffer)
{
    Scene *scene = BuildScene();
    int releases = 0;
    CountingVertexBuffer first(releases), second(releases);
    // Ordinals 1 and 3 are objects A and C; freeing must release each buffer once, for two
    // releases.
    ObjectAt(*scene, 1).vertexBuffer = &first;
    ObjectAt(*scene, 3).vertexBuffer = &second;
    FreeScene(scene);
    EXPECT_EQ(releases, 2);
}

TEST(SceneModel, FreedSceneStopsBeingCurrent)
{
    EngineStateGuard guard;
    Scene *scene = BuildScene();
    TheSceneSelection.CurrentScene = scene;
    // The active surface points into object A, which the free removes, so both selections must be
    // cleared.
    TheSceneSelection.ActiveSurface = &ObjectAt(*scene, 1).surfaces[1];
    FreeScene(scene);
    EXPECT_EQ(TheSceneSelection.CurrentScene, nullptr);
    EXPECT_EQ(TheSceneSelection.ActiveSurface, nullptr);
}

TEST(SceneModel, FreeingAnotherSceneLeavesTheCurrentOneAlone)
{
    EngineStateGuard guard;
    Scene *current = BuildScene();
    Scene *other = BuildScene();
    TheSceneSelection.CurrentScene = current;
    // The active surface points into the current scene, so freeing the other scene must leave it
    // as it was.
    TheSceneSelection.ActiveSurface = &ObjectAt(*current, 1).surfaces[0];
    FreeScene(other);
    EXPECT_EQ(TheSceneSelection.CurrentScene, current);
    EXPECT_EQ(TheSceneSelection.ActiveSurface, &ObjectAt(*current, 1).surfaces[0]);
    FreeScene(current);
}

TEST(SceneModel, FreeingNoSceneDoesNothing)
{
    FreeScene(nullptr);
}

TEST(CurrentScene, GettersReadTheCurrentScene)
{
    EngineStateGuard guard;
    Scene scene;
    scene.firstFrame = 10;
    scene.lastFrame = 250;
    scene.framesPerSecond = 29.97f;
    TheSceneSelection.CurrentScene = &scene;
    EXPECT_EQ(CurrentSceneFirstFrame(), 10u);
    EXPECT_EQ(CurrentSceneLastFrame(), 250u);
    EXPECT_EQ(CurrentSceneFramesPerSecond(), 29.97f);

    // The getter returns the int as a 32-bit unsigned value, so −1 comes back as 0xFFFFFFFF.
    scene.firstFrame = -1;
    EXPECT_EQ(CurrentSceneFirstFrame(), 0xFFFFFFFFu);
}

TEST(CurrentSceneDeathTest, GettersWithoutACurrentSceneEndTheProcess)
{
    EngineStateGuard guard;
    TheSceneSelection.CurrentScene = nullptr;
    // With no scene selected, the getter prints its message and exits with code 1.
    EXPECT_EXIT(CurrentSceneLastFrame(), testing::ExitedWithCode(1),
                "Error: No Scene Is Active - Call SetActive First");
}
