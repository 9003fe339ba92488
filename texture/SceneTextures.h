// The texture operations the host calls on surfaces of scenes: a stage's
// texture for the active surface, and the first stage's texture for every
// surface of the current scene that has a given name.
#pragma once
#include "scene/CurrentScene.h"

// TheSceneSelection.ActiveSurface gets the texture for stage 0; nothing without an
// active surface.
void SetTextureFor1stStage(const char *textureName);
// TheSceneSelection.ActiveSurface gets the texture for stage 1 and draws with both
// stages; nothing without an active surface.
void SetTextureFor2ndStage(const char *textureName);
// Every surface of every object of TheSceneSelection.CurrentScene whose name begins
// with surfaceName gets the texture for stage 0; nothing without a current
// scene.
void SetTextureForEverySurfaceAt1stStage(const char *surfaceName, const char *textureName);
