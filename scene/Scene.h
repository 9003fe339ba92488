// The in-memory scene: one Scene record and a singly linked list of nodes
// (objects with their meshes, cameras, null objects, lights) in file order,
// with their keyframed motions and envelopes. The scene owns everything it
// points to except textures and materials, which the texture manager keeps.
#pragma once

#include "math/Matrix.h"
#include "platform/d3d/D3D7.h"
#include "scene/Mesh.h"
#include "scene/Motion.h"
#include "scene/Surface.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

enum class SceneNodeKind : int16_t {
    Object = 1,
    Camera = 2,
    Null = 3,
    Light = 4,
    ListHead = 6,
};

// Every node begins with this header.
struct SceneNode {
    SceneNodeKind kind = {};
    SceneNode *next = nullptr;
};

// The first node of every list, before the first line of the file.
struct ListHeadNode : SceneNode {
    static constexpr SceneNodeKind kKind = SceneNodeKind::ListHead;
};

// Lengths of the name fields, terminator not counted.
constexpr size_t kObjectNameLength = 12;
constexpr size_t kNullNameLength = 12;
constexpr size_t kLightNameLength = 32;

struct ObjectNode : SceneNode {
    static constexpr SceneNodeKind kKind = SceneNodeKind::Object;

    IDirect3DVertexBuffer7 *vertexBuffer = nullptr;
    std::unique_ptr<MeshVertex[]> vertices;
    std::unique_ptr<MeshPolygon[]> polygons;
    std::unique_ptr<Surface[]> surfaces;
    SceneNode *parent = nullptr;
    char name[kObjectNameLength + 1] = {}; // object file name in 8.3 form
    int32_t vertexCount = 0;
    int32_t polygonCount = 0;
    int16_t surfaceCount = 0;
    uint8_t blended = 0;        // every surface drawn blended: the object goes to the blended pass
    uint8_t twoTextureSets = 0; // some surface has a second image map
    int32_t parentIndex = 0;    // ordinal reference, 0 = none
    Motion motion;
    Motion morph;               // one channel: the morph amount, 0 to 1
    int32_t morphTargetIndex = 0;
    ObjectNode *morphTarget = nullptr;
    Vector3 boxCorners[8] = {}; // object-space bounding box
    Vector4 clipCorners[8] = {};
    Matrix4 world = {};
    Vector3 pivot = {};
    uint8_t morphing = 0;
    uint8_t blendPending = 0;   // met by a render pass whose blended list was full
    int8_t loadError = 0;       // result of the object loader, 0 = loaded
};

struct CameraNode : SceneNode {
    static constexpr SceneNodeKind kKind = SceneNodeKind::Camera;

    Envelope zoom;
    float aspect = 0.0f; // height / width
    float width = 0.0f;
    float height = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    int32_t parentIndex = 0;
    SceneNode *parent = nullptr;
    int32_t targetIndex = 0;
    SceneNode *target = nullptr;
    Matrix4 transform = {};  // world matrix during the update, view matrix after it
    Matrix4 projection = {};
    Matrix4 viewRotation = {};
    Motion motion;
};

struct NullNode : SceneNode {
    static constexpr SceneNodeKind kKind = SceneNodeKind::Null;

    char name[kNullNameLength + 1] = {};
    Matrix4 world = {};
    int32_t parentIndex = 0;
    SceneNode *parent = nullptr;
    Motion motion;
};

// The range a light has unless its scene gives one: sqrt(FLT_MAX).
constexpr float kUnlimitedLightRange = 0x1.fffffep63f; // bits 0x5F7FFFFF

struct LightNode : SceneNode {
    static constexpr SceneNodeKind kKind = SceneNodeKind::Light;

    char name[kLightNameLength + 1] = {};
    float color[3] = {};
    Envelope intensity;
    Envelope range;
    int16_t lightType = 0;   // 0 distant, 1 point, 2 spot
    int16_t lightIndex = 0;  // device light slot, given to types below 3
    D3DLIGHT7 d3dLight = {};
    D3DLVERTEX flareQuad[4] = {};
    Matrix4 world = {};
    int32_t parentIndex = 0;
    SceneNode *parent = nullptr;
    int32_t targetIndex = 0;
    SceneNode *target = nullptr;
    Motion motion;
    Vector3 work = {};
    float flareRingSize = 0.0f;
    LightNode *nextLight = nullptr; // the scene's next light in list order
};

struct Scene {
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    int32_t frameStep = 0;
    float framesPerSecond = 0.0f;
    uint8_t ambientColor[3] = {};
    float ambientIntensity = 0.0f;
    CameraNode *activeCamera = nullptr;
    SceneNode *firstNode = nullptr; // the list head
    SceneNode *lastNode = nullptr;  // new nodes are appended here
    // The light nodes again, chained in list order: passes over the lights
    // alone (flares, light records) skip the thousands of other nodes.
    LightNode *firstLight = nullptr;
    LightNode *lastLight = nullptr;
    int8_t errorCode = 0;
    int8_t objectErrorCode = 0;
    int16_t lightCount = 0;
    float currentFrame = 0.0f;
};

// Creates a zero-filled node of the given record and appends it to the
// scene's list; null when memory runs out.
template <typename Node>
Node *AppendNode(Scene &scene)
{
    Node *node = new (std::nothrow) Node();
    if (node == nullptr)
        return nullptr;
    node->kind = Node::kKind;
    if (scene.lastNode != nullptr)
        scene.lastNode->next = node;
    else
        scene.firstNode = node;
    scene.lastNode = node;
    if constexpr (std::is_same_v<Node, LightNode>) {
        if (scene.lastLight != nullptr)
            scene.lastLight->nextLight = node;
        else
            scene.firstLight = node;
        scene.lastLight = node;
    }
    return node;
}

// The node as the record of its kind, or null when it is of another kind.
template <typename Node>
Node *NodeAs(SceneNode *node)
{
    return node != nullptr && node->kind == Node::kKind ? static_cast<Node *>(node) : nullptr;
}

// Starts fetching a node's record into the processor's cache ahead of its
// use. A pass over a large scene meets thousands of separately allocated
// nodes, each otherwise a wait for memory; the work on one node hides the
// fetch of the next.
void PrefetchNode(const SceneNode *node);

// The node of a 1-based ordinal counted over object and null nodes in list
// order; null when there is no such node.
SceneNode *FindOrdinalNode(const Scene &scene, int32_t ordinal);

// Releases the scene and everything it owns. A freed scene stops being the
// engine's current scene, and a surface of it stops being the active surface.
void FreeScene(Scene *scene);
