/*
 * Host-facing switches on the current scene in TheSceneSelection. SetActiveSurface searches
 * objects by name prefix and stores a surface pointer in the selection, and the flag and
 * texture-matrix calls then edit only that stored surface through ChangeActiveSurface. While
 * ActiveSurface is null those calls do nothing. BlendTheMesh walks the same name-matched objects
 * directly and leaves the active surface alone.
 */
#include "render/SurfaceSwitches.h"

#include "scene/CurrentScene.h"
#include "scene/Scene.h"

#include <cstring>

namespace {

// Names are matched over the requested name's length, byte for byte.
bool BeginsWith(const char *name, const char *prefix)
{
    // Only strlen(prefix) bytes are compared, so an empty prefix matches every name and a name
    // shorter than the prefix fails at its terminator; "Car" matches "Car01" and "Car", not "Ca".
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

template <typename Visit>
void ForEachObjectNamed(const char *prefix, Visit visit)
{
    // A null prefix or no current scene visits nothing; otherwise nodes are visited in list order,
    // and only those NodeAs yields as ObjectNode.
    Scene *scene = TheSceneSelection.CurrentScene;
    if (scene == nullptr || prefix == nullptr)
        return;
    for (SceneNode *node = scene->firstNode; node != nullptr; node = node->next)
        if (ObjectNode *object = NodeAs<ObjectNode>(node); object != nullptr && BeginsWith(object->name, prefix))
            visit(*object);
}

template <typename Change>
void ChangeActiveSurface(Change change)
{
    if (TheSceneSelection.ActiveSurface != nullptr)
        change(*TheSceneSelection.ActiveSurface);
}

} // namespace

void SetActiveSurface(const char *objectName, const char *surfaceName)
{
    if (surfaceName == nullptr)
        return;
    // The search does not stop at a match, so each later matching surface, in this object or a
    // later one, overwrites the pointer.
    ForEachObjectNamed(objectName, [surfaceName](ObjectNode &object) {
        for (int16_t i = 0; i < object.surfaceCount; ++i)
            if (BeginsWith(object.surfaces[i].name.c_str(), surfaceName))
                TheSceneSelection.ActiveSurface = &object.surfaces[i];
    });
}

void OffBackFaceCulling()
{
    // Flags are ORed in, so repeating a switch changes nothing and bits already set stay set.
    ChangeActiveSurface([](Surface &surface) { surface.flags |= kSurfaceDoubleSided; });
}

void OnBlending()
{
    ChangeActiveSurface([](Surface &surface) { surface.map.mapFlags |= kMapBlended; });
}

void OffLighting()
{
    ChangeActiveSurface([](Surface &surface) { surface.flags |= kSurfaceUnlit; });
}

void UseTextureMatrixOn1stStage()
{
    ChangeActiveSurface([](Surface &surface) { surface.map.mapFlags |= kMapTextureMatrix; });
}

void UseTextureMatrixOn2ndStage()
{
    ChangeActiveSurface([](Surface &surface) { surface.map2.mapFlags |= kMapTextureMatrix; });
}

void TextureMatrixLoadIdentity()
{
    ChangeActiveSurface([](Surface &surface) { MatrixLoadIdentity(surface.textureMatrix); });
}

void TextureMatrixRotate(float degrees)
{
    // The angle is converted to radians before MatrixRotateZ.
    ChangeActiveSurface([degrees](Surface &surface) { MatrixRotateZ(surface.textureMatrix, degrees * DegToRad); });
}

// A two-component texture transform takes its offsets from the third row.
void TextureMatrixMove(float u, float v)
{
    ChangeActiveSurface([u, v](Surface &surface) {
        // Resetting first discards any earlier rotation or scale; Move(0.5, 0.25) leaves identity
        // except m[8] = 0.5 and m[9] = 0.25.
        MatrixLoadIdentity(surface.textureMatrix);
        surface.textureMatrix.m[8] = u;
        surface.textureMatrix.m[9] = v;
    });
}

void TextureMatrixScale(float su, float sv)
{
    ChangeActiveSurface([su, sv](Surface &surface) { MatrixLoadScale(surface.textureMatrix, su, sv, 1.0f); });
}

void BlendTheMesh(const char *name)
{
    ForEachObjectNamed(name, [](ObjectNode &object) {
        // The object's own blended field is set as well as each surface's blended map flag and
        // additive flag.
        object.blended = 1;
        for (int16_t i = 0; i < object.surfaceCount; ++i) {
            object.surfaces[i].map.mapFlags |= kMapBlended;
            object.surfaces[i].flags |= kSurfaceAdditive;
        }
    });
}
