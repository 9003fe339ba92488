#include "scene/CurrentScene.h"

#include "interface/Engine.h"
#include "interface/FatalError.h"

Scene &RequireCurrentScene()
{
    if (TheEngine.CurrentScene == nullptr)
        FatalError("No Scene Is Active - Call SetActive First");
    return *TheEngine.CurrentScene;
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
