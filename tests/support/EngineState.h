// Keeps tests that change the engine's global records independent of each
// other: the records are copied at construction and put back at destruction.
#pragma once

#include "display/DisplayState.h"
#include "render/DeviceCaches.h"
#include "render/EffectQuads.h"
#include "scene/CurrentScene.h"
#include "texture/TextureManager.h"
#include "vdisk/FileAccess.h"

#include <cstring>

class EngineStateGuard {
public:
    EngineStateGuard() { Copy(saved_, Live()); }
    ~EngineStateGuard() { Copy(Live(), saved_); }
    EngineStateGuard(const EngineStateGuard &) = delete;
    EngineStateGuard &operator=(const EngineStateGuard &) = delete;

private:
    struct Records {
        DisplayState *display;
        FileAccess *fileAccess;
        RenderCaches *caches;
        SceneSelection *selection;
        BuiltInTextures *builtIns;
        D3DTLVERTEX *effectVertices;
    };
    struct Saved {
        DisplayState display;
        FileAccess fileAccess;
        RenderCaches caches;
        SceneSelection selection;
        BuiltInTextures builtIns;
        D3DTLVERTEX effectVertices[8];
    };

    static Records Live()
    {
        return {&TheDisplay, &TheFileAccess, &TheRenderCaches, &TheSceneSelection, &TheBuiltInTextures,
                EffectVertices};
    }
    static void Copy(Saved &to, const Records &from)
    {
        to.display = *from.display;
        to.fileAccess = *from.fileAccess;
        to.caches = *from.caches;
        to.selection = *from.selection;
        to.builtIns = *from.builtIns;
        std::memcpy(to.effectVertices, from.effectVertices, sizeof to.effectVertices);
    }
    static void Copy(const Records &to, const Saved &from)
    {
        *to.display = from.display;
        *to.fileAccess = from.fileAccess;
        *to.caches = from.caches;
        *to.selection = from.selection;
        *to.builtIns = from.builtIns;
        std::memcpy(to.effectVertices, from.effectVertices, sizeof from.effectVertices);
    }

    Saved saved_;
};
