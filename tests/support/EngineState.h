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
    {
        Copy(saved_, Live());
        ForgetDrawState();
    }
    ~EngineStateGuard()
    {
        Copy(Live(), saved_);
        ForgetDrawState();
    }
    EngineStateGuard(const EngineStateGuard &) = delete;
    EngineStateGuard &operator=(const EngineStateGuard &) = delete;

private:
    struct Records {
        DisplayState *display;
        FileAccess *fileAccess;
        SceneSelection *selection;
        BuiltInTextures *builtIns;
        D3DTLVERTEX *effectVertices;
    };
    struct Saved {
        DisplayState display;
        FileAccess fileAccess;
        SceneSelection selection;
        BuiltInTextures builtIns;
        D3DTLVERTEX effectVertices[8];
    };

    static Records Live()
    {
        return {&TheDisplay, &TheFileAccess, &TheSceneSelection, &TheBuiltInTextures,
                EffectVertices};
    }
    static void Copy(Saved &to, const Records &from)
    {
        to.display = *from.display;
        to.fileAccess = *from.fileAccess;
        to.selection = *from.selection;
        to.builtIns = *from.builtIns;
        std::memcpy(to.effectVertices, from.effectVertices, sizeof to.effectVertices);
    }
    static void Copy(const Records &to, const Saved &from)
    {
        *to.display = from.display;
        *to.fileAccess = from.fileAccess;
        *to.selection = from.selection;
        *to.builtIns = from.builtIns;
        std::memcpy(to.effectVertices, from.effectVertices, sizeof from.effectVertices);
    }

    Saved saved_;
};
