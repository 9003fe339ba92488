// Keeps tests that change the engine's global records independent of each
// other: the records are copied at construction and put back at destruction;
// what the draw-state record knows of a device is forgotten both times, as
// each test has a device of its own.
#pragma once

#include "display/DisplayState.h"
#include "render/DrawStates.h"
#include "render/EffectQuads.h"
#include "scene/CurrentScene.h"
#include "texture/TextureManager.h"
#include "vdisk/FileAccess.h"

#include <cstring>

class EngineStateGuard {
public:
    EngineStateGuard()
        : display_(TheDisplay), fileAccess_(TheFileAccess), selection_(TheSceneSelection),
          builtIns_(TheBuiltInTextures)
    {
        std::memcpy(effectVertices_, EffectVertices, sizeof effectVertices_);
        ForgetDrawState();
    }
    ~EngineStateGuard()
    {
        TheDisplay = display_;
        TheFileAccess = fileAccess_;
        TheSceneSelection = selection_;
        TheBuiltInTextures = builtIns_;
        std::memcpy(EffectVertices, effectVertices_, sizeof effectVertices_);
        ForgetDrawState();
    }
    EngineStateGuard(const EngineStateGuard &) = delete;
    EngineStateGuard &operator=(const EngineStateGuard &) = delete;

private:
    DisplayState display_;
    FileAccess fileAccess_;
    SceneSelection selection_;
    BuiltInTextures builtIns_;
    D3DTLVERTEX effectVertices_[8];
};
