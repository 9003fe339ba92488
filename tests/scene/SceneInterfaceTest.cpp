// The exported methods that reach the scene operations.
#include "VeltraDX7.h"
#include "scene/Scene.h"

#include "scene/CurrentScene.h"
#include "support/LwobWriter.h"
#include "support/SceneFixtures.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

TEST(SceneInterface, LoadThenFreeLeavesTheHandleNull)
{
    // The scene's object is cube.lwo, served from the in-memory square object.
    SceneData data(DataAccess::PlainFiles, {TextFile("scene.lws", SceneHeader() + ObjectBlock("cube.lwo") + CameraBlock()),
                                            {"cube.lwo", SquareObject()}});
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    void *handle = nullptr;
    char name[] = "scene.lws";
    EXPECT_EQ(engine->LoadScene(&handle, name), 1);
    ASSERT_NE(handle, nullptr);
    // The first node is the list head, so the object loaded from the scene is the second.
    EXPECT_EQ(static_cast<Scene *>(handle)->firstNode->next->kind, SceneNodeKind::Object);

    // Making the loaded scene current shows that FreeScene through the interface also clears the
    // selection.
    TheSceneSelection.CurrentScene = static_cast<Scene *>(handle);
    EXPECT_EQ(engine->FreeScene(&handle), 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(TheSceneSelection.CurrentScene, nullptr);
}

TEST(SceneInterface, FrameGettersReadTheCurrentScene)
{
    EngineStateGuard guard;
    Scene scene;
    scene.firstFrame = 1;
    scene.lastFrame = 60;
    scene.framesPerSecond = 25.0f;
    TheSceneSelection.CurrentScene = &scene;
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    EXPECT_EQ(engine->GetFirstFrame(), 1ul);
    // GetFrames reports the scene's last frame, 60, not the number of frames from first to last.
    EXPECT_EQ(engine->GetFrames(), 60ul);
    EXPECT_EQ(engine->GetFramesPerSec(), 25.0f);
}

TEST(SceneInterfaceDeathTest, LoadFailureEndsTheProcessAfterItsNotice)
{
    SceneData data(DataAccess::PlainFiles, {});
    void *handle = nullptr;
    char name[] = "missing.lws";
    // The notice reaches standard error with " : " before it and the process exits with code 1.
    EXPECT_EXIT(GetVeltraDX7Interface(1)->LoadScene(&handle, name), testing::ExitedWithCode(1), "^ : Error: No File\n$");
}
