/*
 * Gives the surfaces of a scene's object nodes their materials and textures, and lets the host
 * replace textures on the active surface or on surfaces chosen by name. ForEachSurface walks the
 * scene's node list through next, skips nodes that NodeAs does not give as an ObjectNode, and
 * visits each of an object's surfaceCount surfaces. LoadTextures uses it to pair GiveMaterial with
 * loading both image names. The setters read the active surface or the current scene from
 * TheSceneSelection.
 */
#include "texture/SceneTextures.h"

#include "scene/CurrentScene.h"
#include "scene/Scene.h"
#include "texture/TextureManager.h"

#include <cstring>

namespace {

// A textured surface drawn fully opaque shares the white material; a
// translucent one gets white at its opacity, an untextured one its colour.
void GiveMaterial(Surface &surface)
{
    if (surface.imageName.empty()) {
        surface.material = AllocateMaterial(surface.color[0], surface.color[1], surface.color[2], 1.0f);
        // An untextured surface gets texture 0 and an opaque material of its own colour.
        surface.texture = 0;
    } else if (surface.textureOpacity == 1.0f) {
        surface.material = WhiteMaterial();
    } else {
        surface.material = AllocateMaterial(1.0f, 1.0f, 1.0f, surface.textureOpacity);
    }
}

template <typename Visit>
void ForEachSurface(Scene &scene, Visit visit)
{
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        ObjectNode *object = NodeAs<ObjectNode>(node);
        if (object == nullptr)
            continue;
        for (int16_t i = 0; i < object->surfaceCount; ++i)
            visit(object->surfaces[i]);
    }
}

} // namespace

void LoadTextures(Scene *scene)
{
    if (scene == nullptr)
        return;
    ForEachSurface(*scene, [](Surface &surface) {
        GiveMaterial(surface);
        // Only named images are loaded; for unnamed ones GiveMaterial has already set the texture
        // to 0.
        if (!surface.imageName.empty())
            surface.texture = LoadTexture(surface.imageName.c_str());
        if (!surface.imageName2.empty())
            surface.texture2 = LoadTexture(surface.imageName2.c_str());
    });
}

void SetTextureFor1stStage(const char *textureName)
{
    Surface *surface = TheSceneSelection.ActiveSurface;
    if (surface != nullptr)
        surface->texture = LoadTexture(textureName);
}

void SetTextureFor2ndStage(const char *textureName)
{
    Surface *surface = TheSceneSelection.ActiveSurface;
    if (surface == nullptr)
        return;
    surface->texture2 = LoadTexture(textureName);
    surface->hasMap2 = 1;
}

void SetTextureForEverySurfaceAt1stStage(const char *surfaceName, const char *textureName)
{
    Scene *scene = TheSceneSelection.CurrentScene;
    if (scene == nullptr)
        return;
    size_t length = std::strlen(surfaceName);
    ForEachSurface(*scene, [&](Surface &surface) {
        // This matches names that begin with surfaceName: "Wall" matches "Wall01" but not "Wal",
        // and an empty surfaceName matches every surface.
        if (surface.name.compare(0, length, surfaceName, length) == 0)
            surface.texture = LoadTexture(textureName);
    });
}
