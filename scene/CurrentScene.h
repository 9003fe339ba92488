// The scene the SetActive family made current, as the host's frame getters
// read it, and the surface SetActiveSurface chose.
#pragma once

#include "scene/Scene.h"

#include <cstdint>

struct SceneSelection {
    Scene *CurrentScene;
    Surface *ActiveSurface; // a surface of a loaded scene; null = none
};

// The one selection, empty at load; freeing a scene clears what points into it.
extern SceneSelection TheSceneSelection;

// The current scene; ends the process with a message when none is current.
Scene &RequireCurrentScene();

// Preview range and frame rate of the current scene. Frames are handed over
// as the 32-bit values they are in the scene.
uint32_t CurrentSceneFirstFrame();
uint32_t CurrentSceneLastFrame();
float CurrentSceneFramesPerSecond();
