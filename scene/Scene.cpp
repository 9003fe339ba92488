/*
 * Finds nodes by ordinal, hints the cache ahead of node visits, and tears a scene down. FreeScene
 * first clears the engine's selection of anything that belongs to the scene. It then destroys each
 * node through its own record, releasing an object's vertex buffer, and finally deletes the Scene
 * record.
 */
#include "scene/Scene.h"
#include "scene/CurrentScene.h"


void PrefetchNode(const SceneNode *node)
{
    constexpr size_t kCacheLine = 64;
    if (node == nullptr)
        return;
    // The object record is the one the passes read most; past a smaller
    // record the fetch is a harmless hint.
    const char *bytes = reinterpret_cast<const char *>(node);
    // Gives one hint per 64-byte line across an object record's size, whatever the node's kind.
    for (size_t offset = 0; offset < sizeof(ObjectNode); offset += kCacheLine)
        __builtin_prefetch(bytes + offset);
}

SceneNode *FindOrdinalNode(const Scene &scene, int32_t ordinal)
{
    int32_t count = 0;
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        // Only object and null nodes are counted: in a list of head, object, light, null, ordinal
        // 2 is the null. An ordinal of 0 or below never matches.
        if (node->kind != SceneNodeKind::Object && node->kind != SceneNodeKind::Null)
            continue;
        if (++count == ordinal)
            return node;
    }
    return nullptr;
}

namespace {

bool OwnsSurface(const Scene &scene, const Surface *surface)
{
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        const ObjectNode *object = NodeAs<ObjectNode>(node);
        if (object == nullptr)
            continue;
        for (int i = 0; i < object->surfaceCount; ++i)
            if (&object->surfaces[i] == surface)
                return true;
    }
    return false;
}

void DestroyNode(SceneNode *node)
{
    // Each kind is deleted as its own record so the matching destructor is used; an object's
    // vertex buffer is released first.
    switch (node->kind) {
    case SceneNodeKind::Object: {
        auto *object = static_cast<ObjectNode *>(node);
        if (object->vertexBuffer != nullptr)
            object->vertexBuffer->Release();
        delete object;
        break;
    }
    case SceneNodeKind::Camera:
        delete static_cast<CameraNode *>(node);
        break;
    case SceneNodeKind::Null:
        delete static_cast<NullNode *>(node);
        break;
    case SceneNodeKind::Light:
        delete static_cast<LightNode *>(node);
        break;
    case SceneNodeKind::ListHead:
        delete static_cast<ListHeadNode *>(node);
        break;
    }
}

} // namespace

void FreeScene(Scene *scene)
{
    if (scene == nullptr)
        return;
    if (TheSceneSelection.CurrentScene == scene)
        TheSceneSelection.CurrentScene = nullptr;
    // This must come before the nodes are destroyed, because OwnsSurface reads their surface
    // tables.
    if (TheSceneSelection.ActiveSurface != nullptr && OwnsSurface(*scene, TheSceneSelection.ActiveSurface))
        TheSceneSelection.ActiveSurface = nullptr;

    SceneNode *node = scene->firstNode;
    while (node != nullptr) {
        // next is read before the node is freed.
        SceneNode *next = node->next;
        DestroyNode(node);
        node = next;
    }
    scene->firstNode = nullptr;
    scene->lastNode = nullptr;
    scene->activeCamera = nullptr;
    delete scene;
}
