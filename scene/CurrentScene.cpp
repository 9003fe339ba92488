/*
 * Holds the single scene selection and gives the frame getters a checked way to reach its scene.
 */
#include "scene/CurrentScene.h"

#include "base/FatalError.h"

SceneSelection TheSceneSelection;

Scene &RequireCurrentScene()
{
    // Every getter passes through here, so asking for frames before a scene is current stops with
    // this message.
    if (TheSceneSelection.CurrentScene == nullptr)
        FatalError("No Scene Is Active - Call SetActive First");
    return *TheSceneSelection.CurrentScene;
}

uint32_t CurrentSceneFirstFrame()
{
    return static_cast<uint32_t>(RequireCurrentScene().firstFrame);
}

uint32_t CurrentSceneLastFrame()
{
    return static_cast<uint32_t>(RequireCurrentScene().lastFrame);
}

float CurrentSceneFramesPerSecond()
{
    return RequireCurrentScene().framesPerSecond;
}
